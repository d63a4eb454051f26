#include "platform/wake_event.h"

#include <windows.h>

#include <system_error>

namespace qzdev::platform {

namespace {
HANDLE Handle(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }
}  // namespace

// Manual reset: a signal stays until reset(), so every wait that follows sees
// it, as a stop must.
WakeEvent::WakeEvent() {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "no wake event (CreateEvent)");
    native_ = reinterpret_cast<std::intptr_t>(event);
}

WakeEvent::~WakeEvent() {
    if (valid()) CloseHandle(Handle(native_));
}

void WakeEvent::signal() {
    if (!valid()) return;
    signalled_.store(true, std::memory_order_release);
    SetEvent(Handle(native_));
}

void WakeEvent::reset() {
    if (!valid()) return;
    signalled_.store(false, std::memory_order_release);
    ResetEvent(Handle(native_));
}

bool WakeEvent::waitFor(std::chrono::milliseconds timeout) const {
    if (!valid()) return false;
    const auto ms = timeout.count() < 0 ? 0 : timeout.count();
    const DWORD wait = ms >= static_cast<long long>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(ms);
    return WaitForSingleObject(Handle(native_), wait) == WAIT_OBJECT_0;
}

void WakeEvent::wait() const {
    if (valid()) WaitForSingleObject(Handle(native_), INFINITE);
}

}  // namespace qzdev::platform
