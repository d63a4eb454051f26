// The ways a write thread sends an output report. Each driver names one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "io/report_queue.h"
#include "platform/hid_bus.h"

namespace qzdev {

enum class OutputStep {
    None,                     // the unit has no write thread
    FeatureSend,              // feature SET on the write handle; retried until it succeeds
    FeatureSendWithRetryLimit,// as FeatureSend, but at most 3 attempts since the last success
    FeatureSendOnUnitHandle,  // feature SET on the unit handle; never retried
    VersionDependentSend,     // feature SET below version 2.00, else 8-byte output report
    TracedOutputSend,         // output report on the write handle, traced on standard output
};

// What the sends of one write thread work with. Runs on the write thread.
struct SendContext {
    platform::HidHandle* unitHandle = nullptr;
    std::unique_ptr<platform::HidHandle> writeHandle;
    uint16_t versionNumber = 0;
    int attemptsSinceSuccess = 0;  // FeatureSendWithRetryLimit
};

// Whether the step sends over a write handle of its own, which the write
// thread opens at the start of a pass when it has none.
bool UsesWriteHandle(OutputStep step);

// Sends one report while the write thread runs. A report to be retried goes
// back to the head of `queue` and the write handle is closed, so that the
// next pass opens a fresh one.
void RunningSend(OutputStep step, SendContext& context, GuardedReportQueue& queue,
                 QueuedReport report);

// Sends one report while the queue drains at stop; the result is not used.
void DrainingSend(OutputStep step, SendContext& context, const QueuedReport& report);

// The 8-byte output report of units of version 2.00 and above: the report's
// bytes followed by 0xDD filler.
std::vector<uint8_t> PadToEightBytes(const std::vector<uint8_t>& report);

}  // namespace qzdev
