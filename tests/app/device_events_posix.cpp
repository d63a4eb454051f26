/*
 * Waits once for the library's descriptor, lets the dialog handle its events on the calling
 * thread, then tests the condition a single time.
 */
#include "app/device_events.h"

#include <poll.h>

namespace zephalchk::test {

bool DeliverDeviceEvents(CZephalChkDlg& dialog, const std::function<bool()>& delivered,
                         std::chrono::milliseconds patience) {
    const int descriptor = dialog.EventDescriptor();
    if (descriptor < 0) return false;
    pollfd watched{descriptor, POLLIN, 0};
    // A timeout (0) and a failed poll (-1) both end here.
    if (poll(&watched, 1, static_cast<int>(patience.count())) != 1) return false;
    dialog.OnDeviceEvents();
    return delivered();
}

}  // namespace zephalchk::test
