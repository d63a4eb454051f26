#include "app/qt_support.h"

#include <QDir>

// Fontconfig keeps its caches until the process ends, as Qt never finalises
// it: not a leak of this program's. (Read by LeakSanitizer in sanitizer builds.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace zephalchk::test {

QApplication& Application() {
    static int argc = 1;
    static char name[] = "app_qt_test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *application;
}

void SaveScreenshot(QWidget& widget, const char* name) {
    const QByteArray directory = qgetenv("ZEPHALCHK_SCREENSHOTS");
    if (directory.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(directory));
    widget.grab().save(QDir(QString::fromLocal8Bit(directory)).filePath(QString::fromLatin1(name)));
}

bool ProcessEventsUntil(const std::function<bool()>& done) {
    for (int round = 0; round < 1000 && !done(); ++round) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

}  // namespace zephalchk::test
