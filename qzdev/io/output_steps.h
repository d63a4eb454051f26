// The ways a write thread sends an output report. Each driver names one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/hid_bus.h"

namespace qzdev {

enum class OutputStep {
    None,                       // the unit has no write thread
    FeatureSend,                // feature SET on the write handle; retried until it succeeds
    FeatureSendWithRetryLimit,  // as FeatureSend, but at most 3 attempts since the last success
    FeatureSendOnUnitHandle,    // feature SET on the unit handle; never retried
    VersionDependentSend,       // feature SET below version 2.00, else 8-byte output report
    TracedOutputSend,           // output report on the write handle, traced on standard output
};

// What the sends of one write thread work with. Runs on the write thread.
struct SendContext {
    platform::HidHandle* unitHandle = nullptr;
    std::unique_ptr<platform::HidHandle> writeHandle;
    uint16_t versionNumber = 0;
    int attemptsSinceSuccess = 0;  // FeatureSendWithRetryLimit
    std::string trace;             // TracedOutputSend: the text of one send's trace
};

// Makes room in `context.trace` for the trace of a report of `reportBytes`,
// so that a traced send allocates nothing; without memory the traces make
// room as they go. Write thread, before its first send.
void ReserveTrace(SendContext& context, size_t reportBytes);

// Whether the step sends over a write handle of its own, which the write
// thread opens at the start of a pass when it has none.
bool UsesWriteHandle(OutputStep step);

// What became of a send while the write thread runs.
enum class SendResult {
    Finished,  // sent, or given up
    Retry,     // to be sent again, after the write thread's pass
};

// Sends `report` while the write thread runs. A report to be retried has
// its write handle closed, so that the next pass opens a fresh one.
SendResult RunningSend(OutputStep step, SendContext& context, std::span<const uint8_t> report);

// Sends one report while the queue drains at stop; the result is not used.
void DrainingSend(OutputStep step, SendContext& context, std::span<const uint8_t> report);

// Room for the 8-byte form of a short report.
using EightByteReport = std::array<uint8_t, 8>;

// The 8-byte output report of units of version 2.00 and above: the report's
// bytes followed by 0xDD filler, built in `room`; a report of 8 bytes or more
// is sent as it is.
std::span<const uint8_t> PadToEightBytes(std::span<const uint8_t> report, EightByteReport& room);
// The same as a vector of its own, for callers that keep it.
std::vector<uint8_t> PadToEightBytes(const std::vector<uint8_t>& report);

}  // namespace qzdev
