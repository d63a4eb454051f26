// The read path shared by the backends: read one report from a device
// descriptor, waiting on it and a wake event with poll() while none is
// queued, and bring it into the library's layout (byte 0 the report ID, 0
// when the device uses none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/hid_bus.h"
#include "platform/wake_event.h"

namespace qzdev::platform::posix {

// Copies a report as the kernel delivers it (no ID byte when the device uses
// no report IDs) into `buffer` in the library's layout and zeroes the rest.
// Returns the report's length in that layout, at most buffer.size().
size_t NormaliseInputReport(std::span<const uint8_t> raw, bool deviceUsesReportIds, std::span<uint8_t> buffer);

// Reads one report that `deviceFd` holds already, without waiting; nullopt
// when it holds none. `deviceFd` must be non-blocking.
std::optional<ReadResult> ReadQueuedReport(int deviceFd, bool deviceUsesReportIds, std::span<uint8_t> buffer);

// Reads one report from `deviceFd`, waiting for it to be readable or `wake`
// to be signalled when nothing is queued; the wake event wins when both are
// ready, so a stop is never delayed by input. `deviceFd` must be non-blocking.
ReadResult ReadReport(int deviceFd, bool deviceUsesReportIds, std::span<uint8_t> buffer, WakeEvent& wake);

}  // namespace qzdev::platform::posix
