#include "platform/posix/report_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace qzdev::platform::posix {

namespace {
// Longest report a HID device can send in one transfer; larger reads are cut.
constexpr size_t kMaxRawReport = 4096;
}  // namespace

size_t NormaliseInputReport(std::span<const uint8_t> raw, bool deviceUsesReportIds, std::span<uint8_t> buffer) {
    std::fill(buffer.begin(), buffer.end(), uint8_t{0});
    if (buffer.empty()) return 0;
    size_t offset = deviceUsesReportIds ? 0 : 1;  // room for the ID byte 0
    const size_t n = std::min(raw.size(), buffer.size() - offset);
    std::copy_n(raw.begin(), n, buffer.begin() + offset);
    return n + offset;
}

std::optional<ReadResult> ReadQueuedReport(int deviceFd, bool deviceUsesReportIds, std::span<uint8_t> buffer) {
    std::array<uint8_t, kMaxRawReport> raw;
    const ssize_t got = read(deviceFd, raw.data(), raw.size());
    if (got == 0) return ReadResult{ReadStatus::Gone, 0};  // the other end closed
    if (got > 0) {
        const size_t length = NormaliseInputReport(std::span<const uint8_t>(raw.data(), static_cast<size_t>(got)),
                                                   deviceUsesReportIds, buffer);
        return ReadResult{ReadStatus::Report, length};
    }
    if (errno == EAGAIN || errno == EINTR) return std::nullopt;
    if (errno == ENODEV || errno == EIO || errno == EBADF) return ReadResult{ReadStatus::Gone, 0};
    return ReadResult{ReadStatus::Failed, 0};
}

ReadResult ReadReport(int deviceFd, bool deviceUsesReportIds, std::span<uint8_t> buffer, WakeEvent& wake) {
    std::array<pollfd, 2> fds{pollfd{wake.descriptor(), POLLIN, 0}, pollfd{deviceFd, POLLIN, 0}};
    // A report that is queued already is read without a poll() first: a
    // device that streams costs one system call per report. Only when the
    // read finds nothing does the thread wait on the device and the wake event.
    bool mayBeReadable = true;
    for (;;) {
        if (wake.isSignalled()) return {ReadStatus::Cancelled, 0};
        if (mayBeReadable) {
            if (const std::optional<ReadResult> queued = ReadQueuedReport(deviceFd, deviceUsesReportIds, buffer))
                return *queued;
        }
        const int n = poll(fds.data(), fds.size(), -1);
        if (n < 0) {
            mayBeReadable = false;
            if (errno == EINTR) continue;
            return {ReadStatus::Failed, 0};
        }
        if (fds[0].revents & POLLIN) return {ReadStatus::Cancelled, 0};
        const short dev = fds[1].revents;
        if (dev & POLLNVAL) return {ReadStatus::Gone, 0};
        mayBeReadable = (dev & POLLIN) != 0;
        if (!mayBeReadable && (dev & (POLLHUP | POLLERR))) return {ReadStatus::Gone, 0};
    }
}

}  // namespace qzdev::platform::posix
