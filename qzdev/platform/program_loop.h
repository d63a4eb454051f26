// What a program around the library needs from the system on its
// controlling thread: a wait that delivers device events meanwhile (POSIX
// systems: the library's event descriptor polled and QZDEV_HandleEvents
// called; Windows: the thread's messages dispatched, which brings the
// notification window its WM_DEVICECHANGE), Ctrl-C, and the instance handle
// that QZDEV_Init takes.
#pragma once

#include <chrono>
#include <optional>

#include "platform/wake_event.h"

namespace qzdev::platform {

enum class WaitEnd { Woken, TimedOut, Failed };

// Waits until `wake` is signalled or the timeout passes, delivering device
// events on this thread as they come. No timeout: waits for the wake event
// alone.
WaitEnd WaitDeliveringEvents(const WakeEvent& wake, std::optional<std::chrono::milliseconds> timeout);
// Delivers the device events that wait now, without waiting; returns how
// many were handled.
int DeliverPendingEvents();

// Calls `handler` on Ctrl-C or a request to terminate: from a signal handler
// (POSIX) or a thread of the system's (Windows), so it may only set flags and
// signal wake events. Null restores the default.
void OnInterrupt(void (*handler)());

// The program's instance handle, as QZDEV_Init takes it to enable device
// events (never null).
void* ProgramInstance();

}  // namespace qzdev::platform
