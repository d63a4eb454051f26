// What the tests need of the system they run on, in a file per system
// (test_system_posix.cpp, test_system_windows.cpp): environment variables as
// the C runtime sees them, counts of the process's threads and handles, a
// standard output whose reader has gone, and the device events of a bare bus.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qzdev::platform {
class HidBus;
}

namespace qzdev::test {

// Environment variables of this process, as std::getenv reads them.
void SetVariable(const char* name, const char* value);
void UnsetVariable(const char* name);
// False where a variable set empty is removed instead (the Windows C
// runtime, as the command shell's `set NAME=` does).
extern const bool kEmptyVariablesKept;

// The threads of this process, and its open descriptors (POSIX systems) or
// its handles to files, pipes and devices (Windows), with its event handles
// too when asked (a POSIX system's events are descriptors, always counted).
// Events are left out of a count that threads of the test run beside: the
// threads library and the system make them on the first contention of a
// long-lived lock and keep them, so their number moves on its own there.
enum class CountedHandles { Files, FilesAndEvents };
size_t ThreadCount();
size_t OpenHandleCount(CountedHandles counted = CountedHandles::Files);

// Makes standard output the writing end of a pipe whose reader has gone
// (`client | head` once head has ended). False when that could not be done.
bool BreakStandardOutput();
// What a write into such a pipe could change of the process and must not:
// the broken-pipe signal's disposition and whether one is pending (POSIX
// systems; Windows has no such signal: always the same).
std::intptr_t BrokenPipeSignalDisposition();
bool BrokenPipeSignalPending();

// Device events of a bare bus whose events are started, with the platform's
// event delivery (event_delivery.h) started before it: true while some wait
// for the controlling thread (POSIX systems: the bus's descriptor is
// readable; Windows: the notification window has messages to dispatch).
bool DeviceEventsWaiting(const platform::HidBus& bus);
// Dispatches what was posted to the notification window, so that the bus's
// takeEvents() finds it (Windows); nothing to do on POSIX systems.
void DispatchDeviceEvents();

}  // namespace qzdev::test
