// The POSIX read path shared by every backend, over a SOCK_SEQPACKET
// socketpair (one packet per report, as a hidraw node gives one report per
// read).
#include "platform/posix/report_reader.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/wake_event.h"

namespace qzdev::platform::posix {
namespace {

using Bytes = std::vector<uint8_t>;

// The length returned counts the ID byte plus the report bytes that fit, not the buffer's size:
// {0xA} without IDs, into 4 bytes, becomes {0x00, 0xA, 0, 0} with length 2. An empty unnumbered
// report still counts 1 for its ID byte, and a zero-size buffer gives 0.
TEST(NormaliseInputReport, PutsTheReportInTheLibraryLayout) {
    struct Case {
        const char* name;
        Bytes raw;
        bool usesIds;
        size_t bufferSize;
        Bytes expected;
        size_t length;
    };
    const Case cases[] = {
        {"numbered, exact", {0x01, 0xA, 0xB}, true, 3, {0x01, 0xA, 0xB}, 3},
        {"unnumbered gains ID 0", {0xA, 0xB}, false, 3, {0x00, 0xA, 0xB}, 3},
        {"short report zero-filled", {0x01, 0xA}, true, 4, {0x01, 0xA, 0, 0}, 2},
        {"short unnumbered zero-filled", {0xA}, false, 4, {0x00, 0xA, 0, 0}, 2},
        {"long report cut", {0x01, 1, 2, 3, 4}, true, 3, {0x01, 1, 2}, 3},
        {"long unnumbered cut", {1, 2, 3, 4}, false, 3, {0x00, 1, 2}, 3},
        {"empty report", {}, false, 2, {0, 0}, 1},
        {"no buffer", {1, 2}, true, 0, {}, 0},
    };
    for (const Case& c : cases) {
        // Stale 0xEE bytes make a missing zero-fill visible: {0x01, 0xA} in 4 bytes would end in
        // 0xEE, 0xEE instead of 0, 0.
        Bytes buffer(c.bufferSize, 0xEE);  // what an earlier report left
        EXPECT_EQ(NormaliseInputReport(c.raw, c.usesIds, buffer), c.length) << c.name;
        EXPECT_EQ(buffer, c.expected) << c.name;
    }
}

class ReadReportOverSocket : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        device = fds[0];
        peer = fds[1];
        ASSERT_TRUE(wake.valid());
    }
    void TearDown() override {
        close(device);
        // A test that closes the peer itself sets it to -1, so the descriptor is not closed twice.
        if (peer >= 0) close(peer);
    }
    // Hides the global send, hence the :: below. One call makes one packet, which the reader gets
    // as one report.
    void send(const Bytes& report) {
        ASSERT_EQ(::send(peer, report.data(), report.size(), 0), static_cast<ssize_t>(report.size()));
    }

    int device = -1;
    int peer = -1;
    WakeEvent wake;
};

TEST_F(ReadReportOverSocket, ReadsOneReportPerCall) {
    send({0x05, 1, 2, 3});
    send({0x06, 9});
    Bytes buffer(4);
    ReadResult r = ReadReport(device, true, buffer, wake);
    EXPECT_EQ(r.status, ReadStatus::Report);
    EXPECT_EQ(r.length, 4u);
    EXPECT_EQ(buffer, (Bytes{0x05, 1, 2, 3}));
    // The same buffer again: the values 2 and 3 of the first report lie where the second one has
    // no data, and must come out as 0.
    r = ReadReport(device, true, buffer, wake);
    EXPECT_EQ(r.status, ReadStatus::Report);
    EXPECT_EQ(r.length, 2u);
    EXPECT_EQ(buffer, (Bytes{0x06, 9, 0, 0}));
}

TEST_F(ReadReportOverSocket, WakeEventWinsOverQueuedInput) {
    send({0x05, 1});
    wake.signal();
    Bytes buffer(2);
    // A cancelled read leaves the queued report in the socket; the read after reset() returns it.
    EXPECT_EQ(ReadReport(device, true, buffer, wake).status, ReadStatus::Cancelled);
    wake.reset();
    EXPECT_EQ(ReadReport(device, true, buffer, wake).status, ReadStatus::Report);
}

TEST_F(ReadReportOverSocket, WakeEventEndsAWaitingRead) {
    Bytes buffer(2);
    ReadResult result;
    std::thread reader([&] { result = ReadReport(device, true, buffer, wake); });
    // The signal may come before or after the reader starts to wait. It stays set until reset(),
    // so both orders end in Cancelled.
    wake.signal();
    reader.join();
    EXPECT_EQ(result.status, ReadStatus::Cancelled);
}

TEST_F(ReadReportOverSocket, ClosedPeerIsGoneAfterQueuedReports) {
    send({0x05, 1});
    close(peer);
    peer = -1;
    Bytes buffer(2);
    // The hang-up must not hide a report sent before it: the packet is read first, and Gone then
    // repeats on later calls.
    EXPECT_EQ(ReadReport(device, true, buffer, wake).status, ReadStatus::Report);
    EXPECT_EQ(ReadReport(device, true, buffer, wake).status, ReadStatus::Gone);
    EXPECT_EQ(ReadReport(device, true, buffer, wake).status, ReadStatus::Gone);
}

}  // namespace
}  // namespace qzdev::platform::posix
