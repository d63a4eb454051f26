// The simulated bus's channel on Windows: a message-mode named pipe per open
// handle, one message per report in the layout a HID handle reads (byte 0 the
// report ID, 0 when the device uses none). The handle's end is opened
// overlapped and read by the same OverlappedReader as a HID interface.
#include "platform/sim/sim_channel.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/windows/overlapped_read.h"

namespace qzdev::platform::sim {

namespace {

// The pipe's buffer: far more than kSimInputBufferReports reports of any
// usual length fit, so the bus's count, not the pipe, is what decides when a
// handle misses a report.
constexpr DWORD kPipeBuffer = 1 << 20;

std::string NextPipeName() {
    static std::atomic<unsigned long> next{0};
    return "\\\\.\\pipe\\qzdev-sim-" + std::to_string(GetCurrentProcessId()) + '-' +
           std::to_string(next.fetch_add(1) + 1);
}

class PipeDevice final : public SimChannelDevice {
public:
    PipeDevice(HANDLE pipe, bool usesReportIds)
        : pipe_(pipe), usesReportIds_(usesReportIds), written_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~PipeDevice() override {
        CloseHandle(pipe_);  // the reader's next read ends with ERROR_BROKEN_PIPE
        if (written_ != nullptr) CloseHandle(written_);
    }

    bool send(std::span<const uint8_t> report) override {
        if (written_ == nullptr) return false;
        std::vector<uint8_t> message;
        message.reserve(report.size() + 1);
        if (!usesReportIds_) message.push_back(0);
        message.insert(message.end(), report.begin(), report.end());
        OVERLAPPED overlapped{};
        overlapped.hEvent = written_;
        ResetEvent(written_);
        DWORD sent = 0;
        if (!WriteFile(pipe_, message.data(), static_cast<DWORD>(message.size()), nullptr, &overlapped) &&
            GetLastError() == ERROR_IO_PENDING &&
            !GetOverlappedResult(pipe_, &overlapped, &sent, FALSE)) {
            // A full pipe: the device does not wait for its reader.
            CancelIoEx(pipe_, &overlapped);
        }
        return GetOverlappedResult(pipe_, &overlapped, &sent, TRUE) && sent == message.size();
    }

private:
    const HANDLE pipe_;
    const bool usesReportIds_;
    const HANDLE written_;
};

class PipeReader final : public SimChannelReader {
public:
    explicit PipeReader(HANDLE pipe) : pipe_(pipe) {}
    ~PipeReader() override { CloseHandle(pipe_); }

    ReadResult read(std::span<uint8_t> buffer, WakeEvent& wake) override {
        return reader_.read(pipe_, buffer, wake);
    }

private:
    const HANDLE pipe_;
    windows::OverlappedReader reader_;
};

}  // namespace

SimChannel OpenSimChannel(bool deviceUsesReportIds) {
    const std::string name = NextPipeName();
    HANDLE server = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                     PIPE_TYPE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kPipeBuffer, 0, 0,
                                     nullptr);
    if (server == INVALID_HANDLE_VALUE) return {};
    HANDLE client = CreateFileA(name.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    if (client == INVALID_HANDLE_VALUE) {
        CloseHandle(server);
        return {};
    }
    DWORD mode = PIPE_READMODE_MESSAGE;
    if (!SetNamedPipeHandleState(client, &mode, nullptr, nullptr)) {
        CloseHandle(client);
        CloseHandle(server);
        return {};
    }
    return SimChannel{std::make_unique<PipeDevice>(server, deviceUsesReportIds), std::make_unique<PipeReader>(client)};
}

}  // namespace qzdev::platform::sim
