/*
 * Pumps the calling thread's messages and tests the condition after each emptying of the queue, so
 * even with no patience one round is made.
 */
#include "app/device_events.h"

#include <windows.h>

namespace zephalchk::test {

bool DeliverDeviceEvents(CZephalChkDlg&, const std::function<bool()>& delivered, std::chrono::milliseconds patience) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + patience;
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (delivered()) return true;
        // Checked before the cast to DWORD, where a negative rest would become a very long wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        // Until a message comes (or the patience ends).
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
    }
}

}  // namespace zephalchk::test
