// The panel check's main dialog on Win32: the dialog template of the
// program's resources run modally, its system menu, trackbars, the 24 switch
// lamps drawn from the lamp strips' image lists, the minimised icon, the
// brightness timer and the library's device events (which reach the
// library's own window through this dialog's message loop). Every event is
// handed to the toolkit-free dialog logic, which works the controls through
// the DialogView operations implemented here with the ANSI calls.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "dialog_view.h"
#include "panel_library.h"
#include "zephal_chk_dlg.h"

namespace zephalchk {

class DialogWindow : public DialogView {
public:
    DialogWindow(HINSTANCE instance, PanelLibrary& library);
    ~DialogWindow() override;
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    // Runs the dialog until it closes (Exit, Esc, its close box) and returns
    // the code its run ended with: IDOK, IDCANCEL, or -1 when the library
    // could not start.
    int RunModal();
    // Runs once the dialog is initialised, before it shows, with its window
    // (the program places its other windows beside it).
    void OnInitialised(std::function<void(HWND)> placed) { placed_ = std::move(placed); }
    // Any thread: closes the dialog as its Exit button does.
    void CloseAsExit();

    CZephalChkDlg& logic() { return logic_; }
    // The lamp set and image lamp `lamp` shows.
    std::pair<LampSet, int> lampImage(int lamp) const { return lampImages_[static_cast<size_t>(lamp)]; }

    // DialogView
    void SetText(int id, std::string_view text) override;
    std::string GetText(int id) override;
    void Enable(int id, bool enable) override;
    void SetSliderRange(int id, int minimum, int maximum) override;
    void SetSliderPos(int id, int position) override;
    int GetSliderPos(int id) override;
    bool IsChecked(int id) override;
    void CheckRadio(int id) override;
    bool LoadLampSet(LampSet set) override;
    void CreateLamp(int lamp, PixelRect rect) override;
    void ShowLamp(int lamp) override;
    void SetLampImage(int lamp, LampSet set, int image) override;
    void AppendMenuSeparator() override;
    void AppendMenuCommand(int command, std::string_view text) override;
    void SetWindowIcon() override;
    void RunAboutDialog() override;
    void MessageBox(std::string_view text) override;
    void PostQuit(int code) override;
    void StartTimer(int id, int periodMs) override;
    void PostToGuiThread(std::function<void()> task) override;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL OnInitDialog();
    void OnCommand(int id, int code);
    void OnScroll(HWND control, int code);
    bool PaintMinimised();
    void RunPostedTasks();
    void Destroyed();
    HWND Control(int id) const { return GetDlgItem(window_, id); }

    HINSTANCE instance_;
    HWND window_ = nullptr;
    CZephalChkDlg logic_;
    std::function<void(HWND)> placed_;
    HICON icon_ = nullptr;
    HICON smallIcon_ = nullptr;
    // Each lamp set's image list and the icons drawn from it once, so that
    // a lamp changes image by a message and nothing is made each time.
    std::array<HIMAGELIST, 3> lampSets_{};
    std::array<std::array<HICON, kLampImages>, 3> lampIcons_{};
    std::array<HWND, kLampCount> lamps_{};
    std::array<std::pair<LampSet, int>, kLampCount> lampImages_{};
    bool quitRequested_ = false;
    int quitCode_ = 0;

    // Tasks posted from other threads; the window is null once it is gone,
    // and tasks posted then are dropped.
    std::mutex tasksMutex_;
    std::deque<std::function<void()>> tasks_;  // guarded by tasksMutex_
    HWND taskWindow_ = nullptr;                // guarded by tasksMutex_
    bool tasksPosted_ = false;                 // guarded by tasksMutex_: a message is on its way
};

}  // namespace zephalchk
