// The operating system's part of the simulated bus: the channel between a
// simulated device and one open handle, one message per input report, read
// by the handle exactly as that system's backend reads a real device (POSIX
// systems: one end of a SOCK_SEQPACKET socket pair polled beside the wake
// event; Windows: a message-mode named pipe read with ReadFile and
// OVERLAPPED, cancelled by the wake event).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/hid_bus.h"
#include "platform/wake_event.h"

namespace qzdev::platform::sim {

// The device's end. Destroying it is the device going away: the handle's
// reads then report Gone.
class SimChannelDevice {
public:
    virtual ~SimChannelDevice() = default;
    // Sends one input report as the kernel delivers it (no ID byte when the
    // device uses no report IDs) without waiting; false when it was not sent.
    virtual bool send(std::span<const uint8_t> report) = 0;
    // Sends the reports in order, as send() each; returns how many were sent
    // before the first that was not.
    virtual size_t sendAll(std::span<const std::span<const uint8_t>> reports) {
        size_t sent = 0;
        while (sent < reports.size() && send(reports[sent])) ++sent;
        return sent;
    }
};

// The handle's end. Its reads run on the unit's read thread.
class SimChannelReader {
public:
    virtual ~SimChannelReader() = default;
    // Waits for one report or for `wake`; the report arrives in the
    // library's layout (byte 0 the report ID), the rest of `buffer` zeroed.
    virtual ReadResult read(std::span<uint8_t> buffer, WakeEvent& wake) = 0;
    // Reads one report that is in the channel already, as read() does, but
    // never waits; nullopt when none is there (or the system cannot tell
    // without waiting).
    virtual std::optional<ReadResult> readQueued(std::span<uint8_t> /*buffer*/) { return std::nullopt; }
};

struct SimChannel {
    std::unique_ptr<SimChannelDevice> device;
    std::unique_ptr<SimChannelReader> reader;
};

// A new channel; both ends null when the system refuses one.
SimChannel OpenSimChannel(bool deviceUsesReportIds);

}  // namespace qzdev::platform::sim
