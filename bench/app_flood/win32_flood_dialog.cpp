// The flood benchmark's dialog on Win32: the program's own dialog template,
// linked into the benchmark with the program's resources.
#include <windows.h>

#include "app_flood/flood_dialog.h"
#include "dialog_window.h"

namespace qzdev::bench {

namespace {

class HookedDialog final : public zephalchk::DialogWindow {
public:
    HookedDialog(zephalchk::PanelLibrary& library, FloodDialog::PostHook hook)
        : DialogWindow(GetModuleHandleA(nullptr), library), hook_(std::move(hook)) {}

    void PostToGuiThread(std::function<void()> task) override { DialogWindow::PostToGuiThread(hook_(std::move(task))); }
    // A task of the benchmark's own, not handed through the hook.
    void PostUnhooked(std::function<void()> task) { DialogWindow::PostToGuiThread(std::move(task)); }

private:
    FloodDialog::PostHook hook_;
};

class Win32FloodDialog final : public FloodDialog {
public:
    Win32FloodDialog(zephalchk::PanelLibrary& library, PostHook hook) : dialog_(library, std::move(hook)) {}

    void Run(std::function<void()> body) override {
        // Posted once the dialog exists, so that it runs in the dialog's loop.
        dialog_.OnInitialised([&](HWND) {
            dialog_.PostUnhooked([&] {
                body();
                dialog_.CloseAsExit();
            });
        });
        dialog_.RunModal();
    }
    void ProcessEvents(int milliseconds) override {
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(milliseconds), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    zephalchk::CZephalChkDlg& logic() override { return dialog_.logic(); }
    std::pair<zephalchk::LampSet, int> lampImage(int lamp) const override { return dialog_.lampImage(lamp); }

private:
    HookedDialog dialog_;
};

}  // namespace

std::unique_ptr<FloodDialog> MakeFloodDialog(int&, char**, zephalchk::PanelLibrary& library,
                                             FloodDialog::PostHook hook) {
    return std::make_unique<Win32FloodDialog>(library, std::move(hook));
}

}  // namespace qzdev::bench
