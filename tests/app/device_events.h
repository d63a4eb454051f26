// The GUI thread's loop as the tests run it: the library's device events
// delivered on this thread, the platform's way, until `delivered` holds.
#pragma once

#include <chrono>
#include <functional>

#include "zephal_chk_dlg.h"

namespace zephalchk::test {

// Where the library has an event descriptor (POSIX systems): waits until it
// is readable and hands the events to the dialog. Where it has none
// (Windows): dispatches the thread's messages, which bring the library's own
// window its device notifications. False when `delivered` does not hold
// within `patience`.
bool DeliverDeviceEvents(CZephalChkDlg& dialog, const std::function<bool()>& delivered,
                         std::chrono::milliseconds patience);

}  // namespace zephalchk::test
