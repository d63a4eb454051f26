// Hot-plug on Linux without a kernel: the rescan of fixture sysfs trees
// compared with what the tracker knew, the notices that force or repeat an
// event, the wait for access after an arrival, and the watcher thread that
// ties them to the bus's event descriptor.
#include "platform/linux/hidraw_tracker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <fstream>
#include <mutex>

#include "platform/linux/fake_sysfs.h"
#include "platform/linux/linux_bus.h"
#include "platform/wake_event.h"
#include "support/diagnostics_capture.h"

namespace qzdev::platform::linux_hid {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

const std::string kPanelInput0 = "hid:0003:0000FFFF:00000064:usb-0000:00:14.0-2/input0#zph-0001";
const std::string kPanelInput1 = "hid:0003:0000FFFF:00000064:usb-0000:00:14.0-2/input1#zph-0001";
const std::string kNoSerial = "hid:0003:0000FFFF:00000068:usb-0000:00:14.0-3/input0";

// The HID devices of the fixture behind hidraw0, hidraw1 and hidraw2.
const std::string kUsb = "devices/pci0000:00/0000:00:14.0/usb1/";
const std::string kHidOfPanel0 = kUsb + "1-2/1-2:1.0/0003:FFFF:0064.0001";
const std::string kHidOfPanel1 = kUsb + "1-2/1-2:1.1/0003:FFFF:0064.0002";
const std::string kHidOfNoSerial = kUsb + "1-3/1-3:1.0/0003:FFFF:0068.0003";
const std::string kHidOfNoId = "devices/virtual/misc/uhid/0003:FFFF:0067.0008";

struct Seen {
    DeviceEvent::Kind kind;
    std::string path;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
    *os << (s.kind == DeviceEvent::Kind::Arrival ? "arrival " : "removal ") << s.path;
}

Seen Arrival(const std::string& path) { return {DeviceEvent::Kind::Arrival, path}; }
Seen Removal(const std::string& path) { return {DeviceEvent::Kind::Removal, path}; }

std::vector<Seen> SeenOf(const std::vector<DeviceEvent>& events) {
    std::vector<Seen> seen;
    for (const DeviceEvent& e : events) seen.push_back({e.kind, e.path});
    return seen;
}

DeviceNotice Notice(DeviceNotice::Action action, const std::string& devPath) {
    return DeviceNotice{action, devPath, "hidraw"};
}

class Tracker : public ::testing::Test {
protected:
    Tracker() { tracker.Start(ScanHidrawNodes(sysfs)); }

    // A scan `at` after the start, with the notices received since the last.
    std::vector<Seen> Rescan(std::vector<DeviceNotice> notices = {}, std::chrono::milliseconds at = 0ms) {
        return SeenOf(tracker.Update(notices, ScanHidrawNodes(sysfs), t0 + at));
    }

    test::FakeSysfs fake;
    SysfsRoot sysfs{fake.sys().string()};
    // What opening a node gives, in turn; the last answer stays.
    std::vector<OpenFailure> opens{OpenFailure::None};
    size_t probes = 0;
    HidrawTracker tracker{[this](const HidrawNode&) {
        const OpenFailure failure = opens[std::min(probes, opens.size() - 1)];
        ++probes;
        return failure;
    }};
    const HidrawTracker::Clock::time_point t0 = HidrawTracker::Clock::now();
};

TEST_F(Tracker, RescanFindsRemovalsAndArrivalsByNodeIdentity) {
    EXPECT_THAT(Rescan(), IsEmpty());  // what was there at the start is not news

    fake.pull("hidraw0");
    EXPECT_THAT(Rescan(), ElementsAre(Removal(kPanelInput0)));  // its path was kept from before
    fake.plug(kHidOfPanel0, "0003:FFFF:0064.0009");
    EXPECT_THAT(Rescan(), ElementsAre(Arrival(kPanelInput0)));

    // Pulled and plugged in again between two scans, on the same hidraw0:
    // the HID device's new name tells it is a new node.
    fake.pull("hidraw0");
    fake.plug(kHidOfPanel0, "0003:FFFF:0064.000A");
    EXPECT_THAT(Rescan(), ElementsAre(Removal(kPanelInput0), Arrival(kPanelInput0)));

    fake.pull("hidraw2");
    fake.pull("hidraw1");
    EXPECT_THAT(Rescan(), ElementsAre(Removal(kPanelInput1), Removal(kNoSerial)));
    EXPECT_THAT(Rescan(), IsEmpty());

    // A node whose HID device cannot be read is no unit: never reported.
    fake.pull("hidraw7");
    fake.plug(kHidOfNoId, "0003:FFFF:0067.0010");
    EXPECT_THAT(Rescan({}, 0ms), IsEmpty());
    EXPECT_THAT(Rescan({}, HidrawTracker::kAccessWait), IsEmpty());
    EXPECT_FALSE(tracker.nextRetry());
}

TEST_F(Tracker, RemovalNoticeIsAppliedWhileTheNodeLingers) {
    // The kernel tells of a removal before it takes the directory away.
    EXPECT_THAT(Rescan({Notice(DeviceNotice::Action::Remove, kHidOfPanel1 + "/hidraw/hidraw1")}),
                ElementsAre(Removal(kPanelInput1)));
    EXPECT_THAT(Rescan(), IsEmpty());  // still in sysfs: not taken for a new node
    fake.pull("hidraw1");
    EXPECT_THAT(Rescan(), IsEmpty());
    fake.plug(kHidOfPanel1, "0003:FFFF:0064.0011");
    EXPECT_THAT(Rescan(), ElementsAre(Arrival(kPanelInput1)));
    // A removal notice for a node nobody knows changes nothing.
    EXPECT_THAT(Rescan({Notice(DeviceNotice::Action::Remove, "devices/virtual/gone/hidraw/hidraw9")}), IsEmpty());
}

TEST_F(Tracker, AddNoticeRepeatsTheArrivalOfAUnitKnownBefore) {
    const std::string noSerialNode = kHidOfNoSerial + "/hidraw/hidraw2";
    EXPECT_THAT(Rescan({Notice(DeviceNotice::Action::Add, noSerialNode)}), ElementsAre(Arrival(kNoSerial)));

    // A node that a scan found before its own add notice came: the notice
    // is that arrival's, not a new one.
    fake.pull("hidraw2");
    const std::string fresh = fake.plug(kHidOfNoSerial, "0003:FFFF:0068.0012");
    EXPECT_THAT(Rescan(), ElementsAre(Removal(kNoSerial), Arrival(kNoSerial)));
    EXPECT_THAT(Rescan({Notice(DeviceNotice::Action::Add, fresh)}), IsEmpty());
    EXPECT_THAT(Rescan({Notice(DeviceNotice::Action::Add, fresh)}), ElementsAre(Arrival(kNoSerial)));
    // Other actions and other nodes' notices repeat nothing.
    EXPECT_THAT(Rescan({Notice(DeviceNotice::Action::Other, fresh),
                        Notice(DeviceNotice::Action::Add, "devices/virtual/other/hidraw/hidraw9")}),
                IsEmpty());
}

TEST_F(Tracker, ArrivalWaitsWhileAccessMayStillBeGranted) {
    struct Case {
        const char* name;
        std::vector<OpenFailure> opens;
        std::chrono::milliseconds reportedAt;  // when the arrival is reported
        bool saysNoAccess = false;             // a debug line names the missing access
    };
    const auto W = HidrawTracker::kAccessWait;
    const auto R = HidrawTracker::kAccessRetry;
    const Case cases[] = {
        {"opens at once", {OpenFailure::None}, 0ms},
        {"another kind of failure: no use waiting", {OpenFailure::NotThatDevice}, 0ms},
        {"access granted on the third try",
         {OpenFailure::AccessDenied, OpenFailure::AccessDenied, OpenFailure::None},
         2 * R},
        {"device file appears on the second try", {OpenFailure::NodeMissing, OpenFailure::None}, R},
        {"never granted: reported once the wait is over", {OpenFailure::AccessDenied}, W, true},
    };
    test::DiagnosticsCapture diagnostics;
    diagnostics.Expect("still no read-write access after");
    diagnostics.Expect("hidraw7: the details of its HID device cannot be read");  // a node of the fixture
    int generation = 0x20;
    std::chrono::milliseconds clock = 0ms;  // the tracker's time, as the cases go by
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opens = c.opens;
        probes = 0;
        fake.pull("hidraw2");
        char name[32];
        std::snprintf(name, sizeof name, "0003:FFFF:0068.%04X", generation++);
        fake.plug(kHidOfNoSerial, name);
        const std::chrono::milliseconds start = clock + 10s;
        // Looks again whenever the tracker asks, as the watcher does.
        std::vector<Seen> seen = Rescan({}, start);
        ASSERT_THAT(seen, ::testing::Contains(Removal(kNoSerial)));
        std::chrono::milliseconds at = start;
        while (!::testing::Matches(::testing::Contains(Arrival(kNoSerial)))(seen)) {
            const auto retry = tracker.nextRetry();
            ASSERT_TRUE(retry);
            at = std::chrono::ceil<std::chrono::milliseconds>(*retry - t0);
            ASSERT_LE(at - start, W + R);
            seen = Rescan({}, at);
        }
        EXPECT_EQ(at - start, c.reportedAt);
        EXPECT_FALSE(tracker.nextRetry());
        EXPECT_EQ(diagnostics.Saw("still no read-write access after"), c.saysNoAccess);
        diagnostics.CheckAndClear();
        clock = at;
    }
}

TEST_F(Tracker, UnitPulledWhileItsArrivalWaitsIsNeverReported) {
    opens = {OpenFailure::AccessDenied};
    fake.pull("hidraw0");
    fake.plug(kHidOfPanel0, "0003:FFFF:0064.0030");
    EXPECT_THAT(Rescan(), ElementsAre(Removal(kPanelInput0)));
    ASSERT_TRUE(tracker.nextRetry());
    fake.pull("hidraw0");
    EXPECT_THAT(Rescan({}, HidrawTracker::kAccessRetry), IsEmpty());
    EXPECT_FALSE(tracker.nextRetry());
}

// A notice source that a test feeds.
class FakeNotices final : public NoticeSource {
public:
    struct Feed {
        std::mutex mutex;
        std::vector<DeviceNotice> waiting;
        WakeEvent ready;
        void push(DeviceNotice notice) {
            std::lock_guard lock(mutex);
            waiting.push_back(std::move(notice));
            ready.signal();
        }
    };
    explicit FakeNotices(std::shared_ptr<Feed> feed) : feed_(std::move(feed)) {}
    const char* name() const override { return "test"; }
    int descriptor() const override { return feed_->ready.descriptor(); }
    bool receive(std::vector<DeviceNotice>& out) override {
        std::lock_guard lock(feed_->mutex);
        feed_->ready.reset();
        for (auto& n : feed_->waiting) out.push_back(std::move(n));
        feed_->waiting.clear();
        return true;
    }

private:
    std::shared_ptr<Feed> feed_;
};

class Watcher : public ::testing::Test {
protected:
    Watcher() {
        // Plain files stand in for the device files: they open, and prove
        // to be no hidraw node, so no arrival waits for access.
        for (int n = 0; n < 8; ++n) std::ofstream(fake.dev() / ("hidraw" + std::to_string(n)));
    }

    // Waits on the bus's descriptor (generously, so that a fault fails
    // rather than hangs) until `count` events were taken.
    std::vector<Seen> WaitForEvents(size_t count) {
        std::vector<Seen> seen;
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (seen.size() < count && std::chrono::steady_clock::now() < giveUp) {
            pollfd p{bus.eventDescriptor(), POLLIN, 0};
            if (poll(&p, 1, 1000) != 1) continue;
            for (const Seen& s : SeenOf(bus.takeEvents())) seen.push_back(s);
        }
        return seen;
    }

    bool Quiet() {
        pollfd p{bus.eventDescriptor(), POLLIN, 0};
        return poll(&p, 1, 0) == 0;
    }

    test::FakeSysfs fake;
    std::shared_ptr<FakeNotices::Feed> feed = std::make_shared<FakeNotices::Feed>();
    LinuxHidBus bus{SysfsRoot(fake.sys().string()), fake.dev().string(),
                    [this] { return std::make_unique<FakeNotices>(feed); }};
};

TEST_F(Watcher, NoticesAndRescanRequestsReachTheEventDescriptor) {
    EXPECT_EQ(bus.eventDescriptor(), -1);
    ASSERT_TRUE(bus.startEvents());
    ASSERT_GE(bus.eventDescriptor(), 0);
    EXPECT_TRUE(Quiet());

    // A read thread found its device gone; no notice came.
    fake.pull("hidraw2");
    bus.requestRescan();
    EXPECT_THAT(WaitForEvents(1), ElementsAre(Removal(kNoSerial)));
    EXPECT_TRUE(Quiet());

    // A removal notice, with the node still in sysfs; then a unit that
    // announces itself again.
    feed->push(Notice(DeviceNotice::Action::Remove, kHidOfPanel0 + "/hidraw/hidraw0"));
    EXPECT_THAT(WaitForEvents(1), ElementsAre(Removal(kPanelInput0)));
    feed->push(Notice(DeviceNotice::Action::Add, kHidOfPanel1 + "/hidraw/hidraw1"));
    EXPECT_THAT(WaitForEvents(1), ElementsAre(Arrival(kPanelInput1)));

    // A pull and a plug told by their notices; the new node opens at once.
    fake.pull("hidraw1");
    const std::string fresh = fake.plug(kHidOfPanel1, "0003:FFFF:0064.0040");
    feed->push(Notice(DeviceNotice::Action::Remove, kHidOfPanel1 + "/hidraw/hidraw1"));
    feed->push(Notice(DeviceNotice::Action::Add, fresh));
    EXPECT_THAT(WaitForEvents(2), ElementsAre(Removal(kPanelInput1), Arrival(kPanelInput1)));
    // The bus can open what arrived: its last scan is the watcher's.
    EXPECT_NE(bus.tryOpen(kPanelInput1).failure, OpenFailure::NoSuchPath);

    bus.stopEvents();
    EXPECT_EQ(bus.eventDescriptor(), -1);
    EXPECT_THAT(bus.takeEvents(), IsEmpty());
    bus.requestRescan();  // nobody to ask: nothing happens
}

TEST_F(Watcher, EventsBeforeStartAreNotDelivered) {
    fake.pull("hidraw0");
    feed->push(Notice(DeviceNotice::Action::Remove, kHidOfPanel0 + "/hidraw/hidraw0"));
    ASSERT_TRUE(bus.startEvents());
    bus.requestRescan();
    fake.pull("hidraw1");
    bus.requestRescan();
    // Only the pull after the start: the one before is what the start saw.
    EXPECT_THAT(WaitForEvents(1), ElementsAre(Removal(kPanelInput1)));
    EXPECT_TRUE(Quiet());
}

}  // namespace
}  // namespace qzdev::platform::linux_hid
