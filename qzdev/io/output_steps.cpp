#include "io/output_steps.h"

#include "io/trace_writer.h"
#include "platform/error_codes.h"
#include "text.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace qzdev {

namespace {

constexpr uint16_t kOutputReportVersion = 0x0200;
constexpr int kRetryLimit = 3;
constexpr uint8_t kFiller = 0xDD;

bool SetFeature(platform::HidHandle* handle, const std::vector<uint8_t>& report) {
    return handle != nullptr && handle->setFeature(report);
}

bool WriteOutput(platform::HidHandle* handle, const std::vector<uint8_t>& report) {
    return handle != nullptr && handle->writeOutput(report);
}

// One trace of a traced send, written whole so that lines of other threads
// never land inside it.
void TraceSend(const std::vector<uint8_t>& report, bool ok, uint32_t errorCode) {
    std::string text = "Sending report: [";
    text::AppendHexBytes(text, report);
    text += " ]\n";
    if (ok) {
        text += "write successful\n";
    } else {
        char line[64];
        std::snprintf(line, sizeof line, "write failed; error code 0x%.8X\n", errorCode);
        text += line;
    }
    WriteTrace(text);
}

void Retry(SendContext& context, GuardedReportQueue& queue, QueuedReport report) {
    queue.PushFront(std::move(report));
    context.writeHandle.reset();
}

}  // namespace

std::vector<uint8_t> PadToEightBytes(const std::vector<uint8_t>& report) {
    std::vector<uint8_t> padded = report;
    if (padded.size() < 8) padded.resize(8, kFiller);
    return padded;
}

bool UsesWriteHandle(OutputStep step) {
    return step != OutputStep::None && step != OutputStep::FeatureSendOnUnitHandle;
}

void RunningSend(OutputStep step, SendContext& context, GuardedReportQueue& queue,
                 QueuedReport report) {
    platform::HidHandle* writer = context.writeHandle.get();
    switch (step) {
    case OutputStep::None:
        return;
    case OutputStep::FeatureSend:
        if (!SetFeature(writer, report.data)) Retry(context, queue, std::move(report));
        return;
    case OutputStep::FeatureSendWithRetryLimit:
        ++context.attemptsSinceSuccess;
        if (SetFeature(writer, report.data)) {
            context.attemptsSinceSuccess = 0;
            return;
        }
        if (context.attemptsSinceSuccess < kRetryLimit) queue.PushFront(std::move(report));
        context.writeHandle.reset();
        return;
    case OutputStep::FeatureSendOnUnitHandle:
        SetFeature(context.unitHandle, report.data);
        return;
    case OutputStep::VersionDependentSend:
        if (context.versionNumber < kOutputReportVersion) {
            if (!SetFeature(writer, report.data)) return Retry(context, queue, std::move(report));
            // The panel's firmware needs a moment between feature reports.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else if (!WriteOutput(writer, PadToEightBytes(report.data))) {
            Retry(context, queue, std::move(report));
        }
        return;
    case OutputStep::TracedOutputSend: {
        const bool ok = WriteOutput(writer, report.data);
        TraceSend(report.data, ok, ok ? 0 : writer ? writer->lastError() : platform::win_error::kInvalidHandle);
        if (!ok) Retry(context, queue, std::move(report));
        return;
    }
    }
}

void DrainingSend(OutputStep step, SendContext& context, const QueuedReport& report) {
    switch (step) {
    case OutputStep::None:
        return;
    case OutputStep::FeatureSend:
    case OutputStep::FeatureSendWithRetryLimit:
    case OutputStep::FeatureSendOnUnitHandle:
        SetFeature(context.unitHandle, report.data);
        return;
    case OutputStep::VersionDependentSend:
        if (context.versionNumber < kOutputReportVersion) SetFeature(context.unitHandle, report.data);
        else WriteOutput(context.writeHandle.get(), PadToEightBytes(report.data));
        return;
    case OutputStep::TracedOutputSend:
        WriteOutput(context.writeHandle.get(), report.data);
        return;
    }
}

}  // namespace qzdev
