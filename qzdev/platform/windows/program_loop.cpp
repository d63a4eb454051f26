#include "platform/program_loop.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/windows/notify_window.h"

namespace qzdev::platform {

namespace {

std::atomic<void (*)()> g_interruptHandler{nullptr};

BOOL WINAPI OnConsoleControl(DWORD) {
    const auto handler = g_interruptHandler.load();
    if (handler == nullptr) return FALSE;
    handler();
    return TRUE;
}

// Dispatches what waits in this thread's queue now, the notification
// window's messages among them; what is posted meanwhile (by a callback)
// waits for the next round, as an event that arrives during a callback does
// on POSIX systems.
void DispatchMessages() {
    std::vector<MSG> waiting;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) waiting.push_back(message);
    for (const MSG& m : waiting) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

}  // namespace

WaitEnd WaitDeliveringEvents(const WakeEvent& wake, std::optional<std::chrono::milliseconds> timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
    const HANDLE object = static_cast<HANDLE>(wake.handle());
    for (;;) {
        DispatchMessages();
        DWORD wait = INFINITE;
        if (timeout) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return wake.isSignalled() ? WaitEnd::Woken : WaitEnd::TimedOut;
            wait = static_cast<DWORD>(std::min<long long>(left.count(), INFINITE - 1));
        }
        const DWORD woke = MsgWaitForMultipleObjects(1, &object, FALSE, wait, QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0) return WaitEnd::Woken;
        if (woke == WAIT_FAILED) return WaitEnd::Failed;
    }
}

int DeliverPendingEvents() {
    const uint64_t before = windows::WindowEventsReceived();
    DispatchMessages();
    return static_cast<int>(windows::WindowEventsReceived() - before);
}

void OnInterrupt(void (*handler)()) {
    g_interruptHandler.store(handler);
    SetConsoleCtrlHandler(OnConsoleControl, handler != nullptr);
}

void* ProgramInstance() { return GetModuleHandleA(nullptr); }

}  // namespace qzdev::platform
