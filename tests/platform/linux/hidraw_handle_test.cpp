// The handle's own logic over a SOCK_SEQPACKET socketpair standing in for
// the node (one packet per report, as hidraw gives one report per read).
#include "platform/linux/hidraw_handle.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/linux/error_codes.h"
#include "platform/wake_event.h"

namespace qzdev::platform::linux_hid {
namespace {

using Bytes = std::vector<uint8_t>;

// The handle under test holds one end of the pair and peer_ is the device's end. SOCK_SEQPACKET
// keeps packet boundaries, so one send is one report for the handle, and one write by the handle
// is one packet for deviceReceived.
class HandleOverSocket {
public:
    explicit HandleOverSocket(std::optional<bool> usesReportIds) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
            throw std::runtime_error("socketpair failed");
        peer_ = fds[1];
        HidrawNode node;
        node.path = "hid:test";
        node.details = HidDeviceDetails{};
        // The socket cannot answer hidraw requests, so the serial that a later test reads through
        // serialNumber has to come from here.
        node.details->serial = "zph-0001";
        node.details->version = 0x0200;
        handle = std::make_unique<HidrawHandle>(fds[0], node, usesReportIds);
    }
    ~HandleOverSocket() {
        // unplug leaves -1 here, which keeps the descriptor from being closed twice.
        if (peer_ >= 0) close(peer_);
    }

    void deviceSends(const Bytes& report) {
        ASSERT_EQ(send(peer_, report.data(), report.size(), 0), static_cast<ssize_t>(report.size()));
    }
    // What the device received; nullopt when nothing came.
    std::optional<Bytes> deviceReceived() {
        Bytes packet(64);
        const ssize_t got = recv(peer_, packet.data(), packet.size(), MSG_DONTWAIT);
        // With nothing waiting recv gives -1, hence nullopt. A result of 0 is no error: an empty
        // packet comes back as empty Bytes and still differs from nullopt.
        if (got < 0) return std::nullopt;
        packet.resize(static_cast<size_t>(got));
        return packet;
    }
    void unplug() {
        close(peer_);
        peer_ = -1;
    }

    std::unique_ptr<HidrawHandle> handle;

private:
    int peer_ = -1;
};

TEST(HidrawHandle, WritesReportsWhoseIdByteFitsTheDevice) {
    struct Case {
        const char* name;
        std::optional<bool> usesReportIds;
        Bytes report;
        bool sent;
    };
    // The first byte must be non-zero on a device that numbers its reports and 0 on one that does
    // not: 0x0F passes with true and fails with false. With the descriptor unknown the byte goes
    // unchecked.
    const Case cases[] = {
        {"numbered report", true, {0x0F, 1, 2}, true},
        {"unnumbered report", false, {0x00, 1, 2}, true},
        {"ID 0 on a device that numbers its reports", true, {0x00, 1, 2}, false},
        {"an ID on a device without IDs", false, {0x0F, 1, 2}, false},
        {"descriptor unknown: not checked", std::nullopt, {0x0F, 1, 2}, true},
        {"empty report", true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandleOverSocket device(c.usesReportIds);
        EXPECT_EQ(device.handle->writeOutput(c.report), c.sent);
        if (c.sent) {
            EXPECT_EQ(device.deviceReceived(), c.report);  // unchanged, ID byte included
        } else {
            // Looking at the device's end shows that the refusal came before anything was written.
            EXPECT_EQ(device.deviceReceived(), std::nullopt);
            EXPECT_EQ(device.handle->lastError(), win_error::kInvalidParameter);
        }
    }
}

TEST(HidrawHandle, ReadsReportsInTheLibraryLayout) {
    HandleOverSocket device(false);
    WakeEvent wake;
    device.deviceSends({0x11, 0x22});
    // The filler is not 0, so the result shows which bytes were written: the two sent bytes follow
    // an added ID byte 0, giving length 3, and buffer[3] is cleared from 0xEE to 0 although it
    // lies past that length.
    Bytes buffer(4, 0xEE);
    const ReadResult result = device.handle->readInput(buffer, wake);
    EXPECT_EQ(result.status, ReadStatus::Report);
    EXPECT_EQ(result.length, 3u);
    EXPECT_EQ(buffer, (Bytes{0x00, 0x11, 0x22, 0x00}));

    // The one report is already taken, so closing the peer leaves only the end of the stream to
    // read, which has to come out as Gone.
    device.unplug();
    EXPECT_EQ(device.handle->readInput(buffer, wake).status, ReadStatus::Gone);
    EXPECT_EQ(device.handle->lastError(), win_error::kDeviceNotConnected);
}

TEST(HidrawHandle, FailedRequestsLeaveAnErrorCode) {
    HandleOverSocket device(true);
    DeviceAttributes attributes;
    EXPECT_FALSE(device.handle->attributes(attributes));  // a socket knows no hidraw ioctl
    EXPECT_EQ(device.handle->lastError(), win_error::kNotSupported);

    Bytes feature{0x10, 0xAA, 0xBB};
    EXPECT_FALSE(device.handle->getFeature(feature));
    EXPECT_EQ(device.handle->lastError(), win_error::kNotSupported);
    // An empty buffer has no ID byte to ask with. Its code differs from the one before, so a stale
    // lastError would show.
    EXPECT_FALSE(device.handle->getFeature(std::span<uint8_t>()));
    EXPECT_EQ(device.handle->lastError(), win_error::kInvalidParameter);
    EXPECT_FALSE(device.handle->setFeature(Bytes{0x00, 1}));  // ID 0 on a device with IDs
    EXPECT_EQ(device.handle->lastError(), win_error::kInvalidParameter);

    std::string serial;
    EXPECT_TRUE(device.handle->serialNumber(serial));
    EXPECT_EQ(serial, "zph-0001");
}

TEST(ErrorCodes, MapErrnoOntoTheTracedNumbering) {
    const std::pair<int, uint32_t> cases[] = {
        {0, 0},
        {ENODEV, win_error::kDeviceNotConnected},
        {EIO, win_error::kDeviceNotConnected},
        {ESHUTDOWN, win_error::kDeviceNotConnected},
        {ETIMEDOUT, win_error::kSemTimeout},
        {EPIPE, win_error::kGenFailure},
        {EINVAL, win_error::kInvalidParameter},
        {EACCES, win_error::kAccessDenied},
        {EPERM, win_error::kAccessDenied},
        {ENOENT, win_error::kFileNotFound},
        {ENOTTY, win_error::kNotSupported},
        {EPROTO, win_error::kGenFailure},
    };
    for (const auto& [error, code] : cases) EXPECT_EQ(ErrorCodeFromErrno(error), code) << error;
    // The table compares constants by name and would still pass if their values changed; these
    // lines pin the numbers themselves.
    EXPECT_EQ(win_error::kDeviceNotConnected, 0x48Fu);
    EXPECT_EQ(win_error::kSemTimeout, 0x79u);
    EXPECT_EQ(win_error::kInvalidParameter, 0x57u);
}

}  // namespace
}  // namespace qzdev::platform::linux_hid
