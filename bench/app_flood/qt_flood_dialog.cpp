// The flood benchmark's dialog on Qt's offscreen platform.
#include <QApplication>
#include <QTimer>

#include "app_flood/flood_dialog.h"
#include "main_window.h"

namespace qzdev::bench {

namespace {

// Only its address is used, as the instance pointer handed to MainWindow.
char g_instance;

// The offscreen platform is chosen before the application is made.
int& Offscreen(int& argc) {
    // Called within application_'s initialiser, so the variable is set before the QApplication
    // constructor reads it. The reference is passed on because QApplication keeps it; argc must
    // outlive the application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return argc;
}

class HookedWindow final : public zephalchk::MainWindow {
public:
    HookedWindow(zephalchk::PanelLibrary& library, FloodDialog::PostHook hook)
        : MainWindow(library, &g_instance), hook_(std::move(hook)) {}

    // The hook runs here, on the posting thread; what it returns is queued in the task's place.
    void PostToGuiThread(std::function<void()> task) override { MainWindow::PostToGuiThread(hook_(std::move(task))); }

private:
    FloodDialog::PostHook hook_;
};

class QtFloodDialog final : public FloodDialog {
public:
    QtFloodDialog(int& argc, char** argv, zephalchk::PanelLibrary& library, PostHook hook)
        : application_(Offscreen(argc), argv), window_(library, std::move(hook)) {}

    void Run(std::function<void()> body) override {
        // The timer fires once events are processed. Capturing `body` by reference relies on
        // RunModal not returning before done(0) has been called.
        QTimer::singleShot(0, &window_, [&] {
            body();
            window_.done(0);
        });
        window_.RunModal();
    }
    void ProcessEvents(int milliseconds) override {
        QCoreApplication::processEvents(QEventLoop::AllEvents, milliseconds);
    }
    zephalchk::CZephalChkDlg& logic() override { return window_.logic(); }
    std::pair<zephalchk::LampSet, int> lampImage(int lamp) const override { return window_.lampImage(lamp); }

private:
    // Declared before window_: widgets need an existing QApplication and must be destroyed before
    // it.
    QApplication application_;
    HookedWindow window_;
};

}  // namespace

std::unique_ptr<FloodDialog> MakeFloodDialog(int& argc, char** argv, zephalchk::PanelLibrary& library,
                                             FloodDialog::PostHook hook) {
    return std::make_unique<QtFloodDialog>(argc, argv, library, std::move(hook));
}

}  // namespace qzdev::bench
