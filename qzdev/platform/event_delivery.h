// How device events reach the controlling thread, around the bus's own
// startEvents()/takeEvents(). Where the client's loop watches the bus's
// event descriptor and calls the library (POSIX systems), there is nothing
// to set up. Where the platform delivers them itself (Windows: a hidden
// notification window whose WM_DEVICECHANGE messages the client's message
// loop dispatches), the window is made here under the client's instance
// handle, and its procedure calls `eventsPending` on the controlling thread
// once it has queued an event; that takes and handles them through the bus.
#pragma once

namespace qzdev::platform {

using EventsPendingHandler = void (*)();

// Controlling thread, before the bus's startEvents(). False when events
// cannot be delivered (the library then runs without hot-plug).
bool StartEventDelivery(void* instanceHandle, EventsPendingHandler eventsPending);
// Controlling thread, after the bus's stopEvents(). Nothing is delivered
// afterwards.
void StopEventDelivery();

}  // namespace qzdev::platform
