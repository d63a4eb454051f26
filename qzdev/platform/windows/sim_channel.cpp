// The simulated bus's channel on Windows: a message-mode named pipe per open
// handle, one message per report in the layout a HID handle reads (byte 0 the
// report ID, 0 when the device uses none). The handle's end is opened
// overlapped and read by the same OverlappedReader as a HID interface.
#include "platform/sim/sim_channel.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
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

// One message's write: its buffer and completion record. A message the pipe
// has not taken yet stays in flight, with both, until the reader takes it or
// the pipe goes. Finished writes are used again, event and buffer included,
// so that sending a report makes and closes no system object.
struct PendingWrite {
    OVERLAPPED overlapped{};
    std::vector<uint8_t> message;
    PendingWrite() { overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr); }
    ~PendingWrite() {
        if (overlapped.hEvent != nullptr) CloseHandle(overlapped.hEvent);
    }
    PendingWrite(const PendingWrite&) = delete;
    PendingWrite& operator=(const PendingWrite&) = delete;

    // A fresh completion record on the same event: the write that starts
    // with it resets the event itself.
    void clear() {
        const HANDLE event = overlapped.hEvent;
        overlapped = OVERLAPPED{};
        overlapped.hEvent = event;
        message.clear();
    }
};

class PipeDevice final : public SimChannelDevice {
public:
    PipeDevice(HANDLE pipe, bool usesReportIds) : pipe_(pipe), usesReportIds_(usesReportIds) {}
    ~PipeDevice() override {
        // Closing the server end ends the reader's next read with
        // ERROR_BROKEN_PIPE, and what is still in flight with an error. The
        // records may go only once the system is done with them; one it
        // never finishes is left rather than freed under it.
        CancelIoEx(pipe_, nullptr);
        CloseHandle(pipe_);
        for (auto& write : pending_) {
            if (WaitForSingleObject(write->overlapped.hEvent, kCompletionPatienceMs) != WAIT_OBJECT_0) {
                (void)write.release();
            }
        }
    }

    // Any thread, one message at a time. Never waits for the reader: a
    // message the pipe cannot take at once stays in flight (at most as many
    // as the bus lets a handle hold unread).
    bool send(std::span<const uint8_t> report) override {
        std::lock_guard lock(sendMutex_);
        ReapFinished();
        std::unique_ptr<PendingWrite> write = SpareWrite();
        if (!write) return false;
        if (!usesReportIds_) write->message.push_back(0);
        write->message.insert(write->message.end(), report.begin(), report.end());
        DWORD sent = 0;
        if (WriteFile(pipe_, write->message.data(), static_cast<DWORD>(write->message.size()), nullptr,
                      &write->overlapped)) {
            const bool whole =
                GetOverlappedResult(pipe_, &write->overlapped, &sent, TRUE) && sent == write->message.size();
            spare_.push_back(std::move(write));
            return whole;
        }
        // Failed at once (the reader has closed its end): nothing in flight.
        if (GetLastError() != ERROR_IO_PENDING) {
            spare_.push_back(std::move(write));
            return false;
        }
        pending_.push_back(std::move(write));
        return true;
    }

private:
    static constexpr DWORD kCompletionPatienceMs = 5000;

    // Caller holds sendMutex_. Writes the pipe has finished become spares.
    void ReapFinished() {
        std::erase_if(pending_, [this](std::unique_ptr<PendingWrite>& write) {
            if (!HasOverlappedIoCompleted(&write->overlapped)) return false;
            spare_.push_back(std::move(write));
            return true;
        });
    }

    // Caller holds sendMutex_. A write record to fill, a spare one if there
    // is one; null when no event can be made. Spares are at most as many as
    // were ever in flight at once, which the bus bounds.
    std::unique_ptr<PendingWrite> SpareWrite() {
        std::unique_ptr<PendingWrite> write;
        if (spare_.empty()) {
            write = std::make_unique<PendingWrite>();
            if (write->overlapped.hEvent == nullptr) return nullptr;
        } else {
            write = std::move(spare_.back());
            spare_.pop_back();
        }
        write->clear();
        return write;
    }

    const HANDLE pipe_;
    const bool usesReportIds_;
    std::mutex sendMutex_;
    std::vector<std::unique_ptr<PendingWrite>> pending_;
    std::vector<std::unique_ptr<PendingWrite>> spare_;
};

class PipeReader final : public SimChannelReader {
public:
    explicit PipeReader(HANDLE pipe) : pipe_(pipe) {}
    ~PipeReader() override { CloseHandle(pipe_); }

    ReadResult read(std::span<uint8_t> buffer, WakeEvent& wake) override { return reader_.read(pipe_, buffer, wake); }

private:
    const HANDLE pipe_;
    windows::OverlappedReader reader_;
};

}  // namespace

SimChannel OpenSimChannel(bool deviceUsesReportIds) {
    const std::string name = NextPipeName();
    HANDLE server =
        CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                         PIPE_TYPE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kPipeBuffer, 0, 0, nullptr);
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
