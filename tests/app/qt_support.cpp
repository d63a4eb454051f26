#include "app/qt_support.h"

#include <QDir>
#include <QTest>

#include "support/scratch_folder.h"

// Fontconfig keeps its caches until the process ends, as Qt never finalises
// it: not a leak of this program's. (Read by LeakSanitizer in sanitizer builds.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace zephalchk::test {

QApplication& Application() {
    static int argc = 1;
    static char name[] = "app_qt_test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        // A screen of a common desktop's size, so that windows placed beside
        // each other have room (the offscreen platform's own is 800 x 600).
        static const qzdev::test::ScratchFolder folder;
        const std::string config =
            folder.WriteBytes("screen.json", R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": 1920,)"
                                             R"( "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QByteArray::fromStdString(config));
        // Without a runtime folder of the session Qt makes one in the
        // temporary folder and leaves it: the test's own folder stands in.
        if (qgetenv("XDG_RUNTIME_DIR").isEmpty())
            qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(folder.path().string()));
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
    // Waits between rounds: processEvents() returns at once when nothing is
    // pending, so a count of rounds alone could end before a unit's write
    // thread has sent what the condition waits for.
    return QTest::qWaitFor(done, 10000);
}

}  // namespace zephalchk::test
