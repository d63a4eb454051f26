#include "io/output_steps.h"

#include "io/line_writer.h"
#include "platform/error_codes.h"
#include "text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <thread>

namespace qzdev {

namespace {

constexpr uint16_t kOutputReportVersion = 0x0200;
constexpr int kRetryLimit = 3;
constexpr uint8_t kFiller = 0xDD;

bool SetFeature(platform::HidHandle* handle, std::span<const uint8_t> report) {
    return handle != nullptr && handle->setFeature(report);
}

bool WriteOutput(platform::HidHandle* handle, std::span<const uint8_t> report) {
    return handle != nullptr && handle->writeOutput(report);
}

bool WriteEightBytes(platform::HidHandle* handle, std::span<const uint8_t> report) {
    EightByteReport room;
    return WriteOutput(handle, PadToEightBytes(report, room));
}

// Room for the fixed parts of a trace: its first line's text around the
// report's bytes and the longest second line.
constexpr size_t kTraceTextBytes = 64;

// One trace of a traced send, built in `text` and written whole so that
// lines of other threads never land inside it. A trace that cannot be built
// for lack of memory is left out.
void TraceSend(std::string& text, std::span<const uint8_t> report, bool ok, uint32_t errorCode) {
    try {
        text = "Sending report: [";
        text::AppendHexBytes(text, report);
        text += " ]\n";
        if (ok) {
            text += "write successful\n";
        } else {
            char line[64];
            std::snprintf(line, sizeof line, "write failed; error code 0x%.8X\n", errorCode);
            text += line;
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    WriteLines(text);
}

SendResult Retry(SendContext& context) {
    context.writeHandle.reset();
    return SendResult::Retry;
}

}  // namespace

std::span<const uint8_t> PadToEightBytes(std::span<const uint8_t> report, EightByteReport& room) {
    if (report.size() >= room.size()) return report;
    // A loop over the eight bytes: the compiler keeps it inline, where a copy
    // and a fill would be two library calls for a few bytes on every send.
    for (size_t i = 0; i < room.size(); ++i) room[i] = i < report.size() ? report[i] : kFiller;
    return room;
}

std::vector<uint8_t> PadToEightBytes(const std::vector<uint8_t>& report) {
    EightByteReport room;
    const std::span<const uint8_t> padded = PadToEightBytes(report, room);
    return {padded.begin(), padded.end()};
}

void ReserveTrace(SendContext& context, size_t reportBytes) {
    try {
        context.trace.reserve(kTraceTextBytes + 3 * reportBytes);
    } catch (const std::bad_alloc&) {
    }
}

bool UsesWriteHandle(OutputStep step) {
    return step != OutputStep::None && step != OutputStep::FeatureSendOnUnitHandle;
}

SendResult RunningSend(OutputStep step, SendContext& context, std::span<const uint8_t> report) {
    platform::HidHandle* writer = context.writeHandle.get();
    switch (step) {
    case OutputStep::None: return SendResult::Finished;
    case OutputStep::FeatureSend: return SetFeature(writer, report) ? SendResult::Finished : Retry(context);
    case OutputStep::FeatureSendWithRetryLimit:
        ++context.attemptsSinceSuccess;
        if (SetFeature(writer, report)) {
            context.attemptsSinceSuccess = 0;
            return SendResult::Finished;
        }
        if (context.attemptsSinceSuccess < kRetryLimit) return Retry(context);
        context.writeHandle.reset();
        return SendResult::Finished;
    case OutputStep::FeatureSendOnUnitHandle: SetFeature(context.unitHandle, report); return SendResult::Finished;
    case OutputStep::VersionDependentSend:
        if (context.versionNumber < kOutputReportVersion) {
            if (!SetFeature(writer, report)) return Retry(context);
            // The panel's firmware needs a moment between feature reports.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return SendResult::Finished;
        }
        return WriteEightBytes(writer, report) ? SendResult::Finished : Retry(context);
    case OutputStep::TracedOutputSend: {
        const bool ok = WriteOutput(writer, report);
        TraceSend(context.trace, report, ok,
                  ok       ? 0
                  : writer ? writer->lastError()
                           : platform::win_error::kInvalidHandle);
        return ok ? SendResult::Finished : Retry(context);
    }
    }
    return SendResult::Finished;
}

void DrainingSend(OutputStep step, SendContext& context, std::span<const uint8_t> report) {
    switch (step) {
    case OutputStep::None: return;
    case OutputStep::FeatureSend:
    case OutputStep::FeatureSendWithRetryLimit:
    case OutputStep::FeatureSendOnUnitHandle: SetFeature(context.unitHandle, report); return;
    case OutputStep::VersionDependentSend:
        if (context.versionNumber < kOutputReportVersion) SetFeature(context.unitHandle, report);
        else WriteEightBytes(context.writeHandle.get(), report);
        return;
    case OutputStep::TracedOutputSend: WriteOutput(context.writeHandle.get(), report); return;
    }
}

}  // namespace qzdev
