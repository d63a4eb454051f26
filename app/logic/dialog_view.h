// What the panel check's dialog logic needs from the window toolkit: the
// control operations of its main dialog, addressed by control id (and the
// 24 switch lamps by lamp number). A toolkit's window implements them; tests
// use a recording view.
//
// Every operation but PostToGuiThread is called on the GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zephalchk {

// The three lamp strips: 32 numbered 16 x 16 lamps each.
enum class LampSet { Grey, Dark, Lit };

inline constexpr int kLampCount = 24;
inline constexpr int kLampImages = 32;

// A rectangle in client-area pixels at 96 dpi (the toolkit scales it as it
// scales everything else).
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class DialogView {
public:
    virtual ~DialogView() = default;

    // Text of a text control or an edit box, as UTF-8.
    virtual void SetText(int id, std::string_view text) = 0;
    virtual std::string GetText(int id) = 0;

    virtual void Enable(int id, bool enable) = 0;

    // Sliders keep their position inside their range: a position set outside
    // it is clamped to the nearer end. Both setters redraw.
    virtual void SetSliderRange(int id, int minimum, int maximum) = 0;
    virtual void SetSliderPos(int id, int position) = 0;
    virtual int GetSliderPos(int id) = 0;

    virtual bool IsChecked(int id) = 0;
    // Checks a radio button; the others of its group are cleared.
    virtual void CheckRadio(int id) = 0;

    // Loads a lamp set from its strip; false when it cannot be had.
    virtual bool LoadLampSet(LampSet set) = 0;
    // Creates switch lamp `lamp` (0 to 23) at a client-area pixel rectangle.
    virtual void CreateLamp(int lamp, PixelRect rect) = 0;
    // Shows a lamp without activating it.
    virtual void ShowLamp(int lamp) = 0;
    virtual void SetLampImage(int lamp, LampSet set, int image) = 0;

    // The window's command menu: a separator, and a command item whose
    // choice reaches the dialog's OnSysCommand with `command`.
    virtual void AppendMenuSeparator() = 0;
    virtual void AppendMenuCommand(int command, std::string_view text) = 0;

    // The application icon as the window's large and small icon.
    virtual void SetWindowIcon() = 0;

    virtual void RunAboutDialog() = 0;
    // A modal message box with an OK button, titled with the program's name.
    virtual void MessageBox(std::string_view text) = 0;
    // Ends the modal run with `code`.
    virtual void PostQuit(int code) = 0;

    // A repeating timer whose ticks reach the dialog's OnTimer(id).
    virtual void StartTimer(int id, int periodMs) = 0;

    // Any thread: runs `task` later on the GUI thread and returns at once,
    // never waiting for that thread. Tasks run in the order posted; a task
    // still waiting when the window goes away is dropped.
    virtual void PostToGuiThread(std::function<void()> task) = 0;
};

}  // namespace zephalchk
