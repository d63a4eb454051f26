#include "platform/windows/overlapped_read.h"

#include <windows.h>

#include <algorithm>
#include <array>

namespace qzdev::platform::windows {

namespace {
// Longest report read: a HID transfer's longest report and its ID byte.
constexpr size_t kMaxRawReport = 4097;
}  // namespace

bool MeansDeviceGone(uint32_t error) {
    switch (error) {
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_HANDLE:
    case ERROR_BAD_COMMAND:
    case ERROR_BROKEN_PIPE:
    case ERROR_PIPE_NOT_CONNECTED: return true;
    default: return false;
    }
}

OverlappedReader::OverlappedReader() : completion_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

OverlappedReader::~OverlappedReader() {
    if (completion_ != nullptr) CloseHandle(completion_);
}

ReadResult OverlappedReader::read(void* handle, std::span<uint8_t> buffer, WakeEvent& wake) {
    std::fill(buffer.begin(), buffer.end(), uint8_t{0});
    if (wake.isSignalled()) return {ReadStatus::Cancelled, 0};
    if (completion_ == nullptr || !wake.valid()) {
        lastError_ = ERROR_NOT_ENOUGH_MEMORY;
        return {ReadStatus::Failed, 0};
    }
    std::array<uint8_t, kMaxRawReport> raw;
    OVERLAPPED overlapped{};
    overlapped.hEvent = completion_;
    ResetEvent(completion_);
    DWORD got = 0;
    BOOL done = ReadFile(handle, raw.data(), static_cast<DWORD>(raw.size()), nullptr, &overlapped);
    DWORD error = done ? ERROR_SUCCESS : GetLastError();
    if (done || error == ERROR_IO_PENDING) {
        const HANDLE waits[2] = {wake.handle(), completion_};
        const DWORD woke = done ? WAIT_OBJECT_0 + 1 : WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (woke != WAIT_OBJECT_0 + 1) CancelIoEx(handle, &overlapped);
        // After a cancel this waits for the read to end: the system writes
        // into `raw` and `overlapped` until then.
        done = GetOverlappedResult(handle, &overlapped, &got, TRUE);
        error = done ? ERROR_SUCCESS : GetLastError();
        if (!done && woke != WAIT_OBJECT_0 + 1 && error == ERROR_OPERATION_ABORTED) {
            return {ReadStatus::Cancelled, 0};
        }
        // A read that completed although it was being cancelled keeps its
        // report; the next read sees the wake event first.
    }
    if (!done) {
        lastError_ = error;
        return {MeansDeviceGone(error) ? ReadStatus::Gone : ReadStatus::Failed, 0};
    }
    if (got == 0) {
        lastError_ = ERROR_GEN_FAILURE;
        return {ReadStatus::Failed, 0};
    }
    const size_t n = std::min<size_t>(got, buffer.size());
    std::copy_n(raw.begin(), n, buffer.begin());
    return {ReadStatus::Report, n};
}

}  // namespace qzdev::platform::windows
