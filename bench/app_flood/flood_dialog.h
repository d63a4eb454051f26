// The panel check's dialog as the flood benchmark drives it, in the view of
// the system it runs on (Qt Widgets on Linux, Win32 on Windows): the same
// toolkit-free dialog logic, every task its input path posts to the GUI
// thread handed through a hook, and the lamps read back.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "dialog_view.h"
#include "panel_library.h"
#include "zephal_chk_dlg.h"

namespace qzdev::bench {

class FloodDialog {
public:
    // Called on the posting thread with each task posted to the GUI thread;
    // returns the task to post in its place.
    using PostHook = std::function<std::function<void()>(std::function<void()>)>;

    virtual ~FloodDialog() = default;
    // Runs the dialog (its logic starts the library) until `body`, run once
    // on the GUI thread when the dialog is up, has returned; the dialog then
    // closes as by its Exit button.
    virtual void Run(std::function<void()> body) = 0;
    // GUI thread: handles the events waiting, for at most `milliseconds`.
    virtual void ProcessEvents(int milliseconds) = 0;
    virtual zephalchk::CZephalChkDlg& logic() = 0;
    // GUI thread: the lamp set and image that lamp `lamp` shows.
    virtual std::pair<zephalchk::LampSet, int> lampImage(int lamp) const = 0;
};

// The dialog on `library`, its posts handed through `hook`. Make it after the
// simulated units, before anything else of the toolkit.
std::unique_ptr<FloodDialog> MakeFloodDialog(int& argc, char** argv, zephalchk::PanelLibrary& library,
                                             FloodDialog::PostHook hook);

}  // namespace qzdev::bench
