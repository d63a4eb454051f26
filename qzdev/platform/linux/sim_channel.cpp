// The simulated bus's channel on Linux: a SOCK_SEQPACKET socket pair per
// open handle, one packet per report, read through the same poll() path as
// a hidraw node.
#include "platform/sim/sim_channel.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/posix/report_reader.h"

namespace qzdev::platform::sim {

namespace {

// Send buffer asked for on the device's end of each pair. The kernel doubles
// it within its limit; at that size far more than kSimInputBufferReports
// reports of any usual length fit, so the bus's count, not the socket, is
// what decides when a handle misses a report.
constexpr int kSocketSendBuffer = 1 << 20;
// Reports handed to the system in one call.
constexpr size_t kMessagesPerCall = 64;

class SocketDevice final : public SimChannelDevice {
public:
    explicit SocketDevice(int fd) : fd_(fd) {}
    ~SocketDevice() override { close(fd_); }

    bool send(std::span<const uint8_t> report) override {
        const ssize_t sent = ::send(fd_, report.data(), report.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        return sent == static_cast<ssize_t>(report.size());
    }

    // One sendmmsg() per kMessagesPerCall reports; a packet is sent whole or not at all.
    size_t sendAll(std::span<const std::span<const uint8_t>> reports) override {
        std::array<mmsghdr, kMessagesPerCall> messages;
        std::array<iovec, kMessagesPerCall> parts;
        size_t sent = 0;
        while (sent < reports.size()) {
            const size_t count = std::min(reports.size() - sent, kMessagesPerCall);
            for (size_t i = 0; i < count; ++i) {
                const std::span<const uint8_t> report = reports[sent + i];
                parts[i] = iovec{const_cast<uint8_t*>(report.data()), report.size()};
                messages[i] = mmsghdr{};
                messages[i].msg_hdr.msg_iov = &parts[i];
                messages[i].msg_hdr.msg_iovlen = 1;
            }
            const int done = sendmmsg(fd_, messages.data(), static_cast<unsigned>(count), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (done <= 0) return sent;
            sent += static_cast<size_t>(done);
            if (static_cast<size_t>(done) < count) return sent;
        }
        return sent;
    }

private:
    const int fd_;
};

class SocketReader final : public SimChannelReader {
public:
    SocketReader(int fd, bool usesReportIds) : fd_(fd), usesReportIds_(usesReportIds) {}
    ~SocketReader() override { close(fd_); }

    ReadResult read(std::span<uint8_t> buffer, WakeEvent& wake) override {
        return posix::ReadReport(fd_, usesReportIds_, buffer, wake);
    }

    std::optional<ReadResult> readQueued(std::span<uint8_t> buffer) override {
        return posix::ReadQueuedReport(fd_, usesReportIds_, buffer);
    }

private:
    const int fd_;
    const bool usesReportIds_;
};

}  // namespace

SimChannel OpenSimChannel(bool deviceUsesReportIds) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) return {};
    const int sendBuffer = kSocketSendBuffer;
    // Best effort: the default buffer still holds dozens of small reports.
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    return SimChannel{std::make_unique<SocketDevice>(pair[0]),
                      std::make_unique<SocketReader>(pair[1], deviceUsesReportIds)};
}

}  // namespace qzdev::platform::sim
