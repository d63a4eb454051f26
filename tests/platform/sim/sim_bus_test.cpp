// The simulated bus as the library sees it: enumeration, paths, opening,
// device information, feature requests and what the device received.
#include "platform/sim/sim_bus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "descriptor/parser.h"
#include "platform/error_codes.h"
#include "platform/event_delivery.h"
#include "platform/program_loop.h"
#include "platform/sim/sim_paths.h"
#include "platform/sim/sim_test_models.h"
#include "platform/wake_event.h"
#include "support/test_system.h"

namespace qzdev::platform::sim {
namespace {

using test::NumberedModel;
using test::UnnumberedModel;
using ::testing::ElementsAre;

// Walks one set by index from 0 and stops at the first status other than Ok. Error and
// DetailFailed therefore end the list just as NoMoreItems does, and a null set gives an empty
// list, so tests that inject enumeration faults call member() themselves.
std::vector<std::string> Enumerate(HidBus& bus) {
    std::vector<std::string> paths;
    auto set = bus.presentInterfaces();
    if (!set) return paths;
    std::string path;
    for (size_t i = 0; set->member(i, path) == MemberStatus::Ok; ++i) paths.push_back(path);
    return paths;
}

// The parentheses around the braced list keep its commas from splitting macro arguments in
// EXPECT_EQ and ASSERT_TRUE. The returned vector is a temporary that lives until the end of the
// full expression, long enough for a call that views its bytes.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes) { return bytes; }

TEST(SimBusEnumeration, ListsPresentDevicesInOrderOfAdding) {
    SimBus bus;
    const SimDeviceId a = bus.addDevice(NumberedModel());
    const SimDeviceId b = bus.addDevice(UnnumberedModel());
    const SimDeviceId c = bus.addDevice(NumberedModel());
    // The first and third devices are copies of one model with another between them, so the
    // expected order can only come from the order of adding, not from grouping by model.
    EXPECT_THAT(Enumerate(bus), ElementsAre(bus.pathOf(a), bus.pathOf(b), bus.pathOf(c)));

    auto before = bus.presentInterfaces();
    bus.removeDevice(b);
    EXPECT_THAT(Enumerate(bus), ElementsAre(bus.pathOf(a), bus.pathOf(c)));
    EXPECT_THAT(bus.devices(), ElementsAre(a, c));
    // A set taken earlier is a snapshot: it still lists the removed device.
    std::string path;
    // Index 1 was b when the set was taken. Index 3 is one past its three members, so the old set
    // has kept its length as well as its entries.
    ASSERT_EQ(before->member(1, path), MemberStatus::Ok);
    EXPECT_EQ(path, bus.pathOf(b));
    EXPECT_EQ(before->member(3, path), MemberStatus::NoMoreItems);
}

TEST(SimBusEnumeration, InjectedFailures) {
    SimBus bus;
    bus.addDevice(NumberedModel());
    // The device with the failing detail sits between two good ones, to show that its failure does
    // not spoil the index before or after it.
    SimDeviceModel hidden = UnnumberedModel();
    hidden.faults.detailFails = true;
    bus.addDevice(hidden);
    const SimDeviceId last = bus.addDevice(NumberedModel());

    auto set = bus.presentInterfaces();
    std::string path;
    // The count applies to a set that was already taken, and each failing call uses up one. Asking
    // for index 0 three times thus gives Error, Error, Ok, and a caller may simply retry the same
    // index.
    bus.failEnumeration(2);
    EXPECT_EQ(set->member(0, path), MemberStatus::Error);
    EXPECT_EQ(set->member(0, path), MemberStatus::Error);
    EXPECT_EQ(set->member(0, path), MemberStatus::Ok);
    // Unlike Error, this status belongs to the one member: index 2 still answers, so a caller can
    // skip past it.
    EXPECT_EQ(set->member(1, path), MemberStatus::DetailFailed);
    ASSERT_EQ(set->member(2, path), MemberStatus::Ok);
    EXPECT_EQ(path, bus.pathOf(last));

    // This fault is a switch, not a count: it holds until it is cleared. It shows as a null set,
    // which callers must check before they use the result.
    bus.setInterfaceSetUnavailable(true);
    EXPECT_EQ(bus.presentInterfaces(), nullptr);
    bus.setInterfaceSetUnavailable(false);
    EXPECT_NE(bus.presentInterfaces(), nullptr);
}

TEST(SimBusPaths, BuiltFromTheDeviceIdentity) {
    SimBus bus;
    const SimDeviceId id = bus.addDevice(NumberedModel());
    // Vendor 0x1209 and product 0x0002 appear as four hex digits each, followed by the physical
    // path, which itself contains colons. Splitting a path at its colons would not give a fixed
    // number of fields.
    EXPECT_EQ(bus.pathOf(id), "sim:0003:1209:0002:usb-0000:00:14.0-2/input0:0");
    SimDeviceModel nameOnly = UnnumberedModel();
    // With no physical path to use, the device's name takes that place in the path, spaces
    // included.
    nameOnly.physicalPath.clear();
    EXPECT_EQ(bus.pathOf(bus.addDevice(nameOnly)), "sim:0003:1209:0003:Unnumbered Panel:0");
}

TEST(SimBusPaths, UniqueEvenForCopiesOfOneModel) {
    SimBus bus;
    SimDeviceModel named = NumberedModel();
    named.path = "SIM:Given/Path";
    const std::vector<SimDeviceId> ids = {
        bus.addDevice(NumberedModel()),
        bus.addDevice(NumberedModel()),
        bus.addDevice(named),
        bus.addDevice(named),
    };
    // A path given by the model is used as it stands, with its case kept. Only the second copy
    // gets a number, ":1", whereas a built path already ends in ":0" for the first device.
    EXPECT_EQ(bus.pathOf(ids[2]), "SIM:Given/Path");
    EXPECT_EQ(bus.pathOf(ids[3]), "SIM:Given/Path:1");
    std::set<std::string> keys;
    // Uniqueness is checked on the keys, not the paths, because open() ignores case: two paths
    // that differed only in case would name the same device to it.
    for (SimDeviceId id : ids) keys.insert(PathKey(bus.pathOf(id)));
    EXPECT_EQ(keys.size(), ids.size());

    // Each path opens its own device.
    for (SimDeviceId id : ids) {
        // The handle closes at the end of each pass. If a path led to another device, the count
        // for this id would be 0 here, not 1.
        auto handle = bus.open(bus.pathOf(id));
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(bus.openHandles(id), 1);
    }
}

TEST(SimBusPaths, ADeviceAddedAgainAfterRemovalGetsItsPathBack) {
    SimBus bus;
    const SimDeviceId first = bus.addDevice(NumberedModel());
    const SimDeviceId second = bus.addDevice(NumberedModel());
    const std::string firstPath = bus.pathOf(first);
    bus.removeDevice(first);
    EXPECT_EQ(bus.open(firstPath), nullptr);

    const SimDeviceId again = bus.addDevice(NumberedModel());
    // Ids are not reused even though the path is. From here on two ids report the same path, the
    // removed one and the present one, so a path alone does not tell which record is meant.
    EXPECT_NE(again, first);
    EXPECT_EQ(bus.pathOf(again), firstPath);
    EXPECT_NE(bus.pathOf(second), firstPath);
    EXPECT_EQ(bus.pathOf(first), firstPath);  // the removed record keeps its path
}

TEST(SimBusOpen, ComparesPathsWithoutRegardToCase) {
    SimBus bus;
    const SimDeviceId id = bus.addDevice(NumberedModel());
    auto handle = bus.open(PathKey(bus.pathOf(id)));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(bus.openCount(id), 1);
    EXPECT_EQ(bus.open("sim:no-such-device"), nullptr);
}

TEST(SimBusOpen, CountsOpensAndOpenHandles) {
    SimBus bus;
    const SimDeviceId id = bus.addDevice(NumberedModel());
    {
        auto one = bus.open(bus.pathOf(id));
        auto two = bus.open(bus.pathOf(id));
        EXPECT_EQ(bus.openHandles(id), 2);
    }
    // openHandles follows the handles that exist now and drops as they are destroyed, while
    // openCount keeps the total of successful opens. The failed open below leaves that total at 2.
    EXPECT_EQ(bus.openHandles(id), 0);
    EXPECT_EQ(bus.openCount(id), 2);

    bus.setFaults(id, SimFaults{.openFails = true});
    EXPECT_EQ(bus.open(bus.pathOf(id)), nullptr);
    EXPECT_EQ(bus.openCount(id), 2);
}

TEST(SimHandleInfo, AttributesDescriptorAndSerial) {
    SimBus bus;
    const SimDeviceId numbered = bus.addDevice(NumberedModel());
    const SimDeviceId plain = bus.addDevice(UnnumberedModel());
    auto handle = bus.open(bus.pathOf(numbered));

    DeviceAttributes attributes;
    ASSERT_TRUE(handle->attributes(attributes));
    EXPECT_EQ(attributes.vendorId, 0x1209);
    EXPECT_EQ(attributes.productId, 0x0002);
    EXPECT_EQ(attributes.versionNumber, 0x0105);
    // The capability record is the one the model's descriptor parses to.
    HidCapabilityRecord record;
    std::string problem;
    ASSERT_TRUE(handle->capabilities(record, problem));
    ParsedDescriptor parsed;
    DescriptorError error;
    // The model's descriptor is parsed here a second time, so the expected lengths follow the
    // model if it changes. The record's caps are compared with the first collection, but its
    // longest input length with the value for the whole descriptor.
    ASSERT_TRUE(ParseReportDescriptor(NumberedModel().descriptor, parsed, error));
    const HidCaps& expected = parsed.collections.front().caps;
    EXPECT_EQ(record.collection.caps.usagePage, expected.usagePage);
    EXPECT_EQ(record.collection.caps.inputReportByteLength, expected.inputReportByteLength);
    EXPECT_EQ(record.collection.caps.featureReportByteLength, expected.featureReportByteLength);
    EXPECT_EQ(record.longestInputReportByteLength, parsed.longestInputReportByteLength);
    std::string serial;
    ASSERT_TRUE(handle->serialNumber(serial));
    EXPECT_EQ(serial, "SN-42");

    auto noSerial = bus.open(bus.pathOf(plain));
    EXPECT_FALSE(noSerial->serialNumber(serial));
    // The fault is set after the handle was opened, and still takes effect: handles see the
    // device's current faults, not those at the time of opening.
    bus.setFaults(plain, SimFaults{.descriptorUnreadable = true});
    EXPECT_FALSE(noSerial->capabilities(record, problem));
    EXPECT_EQ(noSerial->lastError(), win_error::kGenFailure);
}

TEST(SimHandleFeature, GetRepliesByReportId) {
    struct Case {
        const char* name;
        std::vector<uint8_t> reply;  // empty: none set
        size_t bufferSize;
        bool ok;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"reply shorter than buffer: rest zeroed", {0x02, 0x11, 0x22}, 5, true, {0x02, 0x11, 0x22, 0x00, 0x00}},
        {"reply longer than buffer: cut", {0x02, 0x11, 0x22, 0x33, 0x44}, 3, true, {0x02, 0x11, 0x22}},
        {"reply with another report ID: passed on as is", {0x03, 0x00, 0x00}, 3, true, {0x03, 0x00, 0x00}},
        {"no reply: fails, buffer untouched", {}, 3, false, {0x02, 0xee, 0xee}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimBus bus;
        const SimDeviceId id = bus.addDevice(NumberedModel());
        if (!c.reply.empty()) bus.setFeatureReply(id, 0x02, c.reply);
        auto handle = bus.open(bus.pathOf(id));
        // The 0xee fill tells bytes that were zeroed from bytes that were never written. A short
        // reply must clear the tail to 0x00, while a failed request must leave 0xee in place.
        std::vector<uint8_t> buffer(c.bufferSize, 0xee);
        // Byte 0 carries the report ID asked for on the way in and is overwritten by the reply, so
        // in the third case 0x02 goes in and 0x03 comes out.
        buffer[0] = 0x02;
        EXPECT_EQ(handle->getFeature(buffer), c.ok);
        EXPECT_EQ(buffer, c.expected);
        // The record holds the ID that was asked for, not the one in the reply, and it is kept
        // even in the case that fails.
        EXPECT_THAT(bus.featureGetsAsked(id), ElementsAre(0x02));
    }
}

TEST(SimHandleFeature, GetFaultFailsButIsStillRecorded) {
    SimBus bus;
    SimDeviceModel model = NumberedModel();
    model.featureReplies[0x02] = {0x02, 0x01};
    model.featureReplies[0x05] = {0x05, 0x02};
    const SimDeviceId id = bus.addDevice(model);
    auto handle = bus.open(bus.pathOf(id));
    std::vector<uint8_t> buffer = {0x05, 0x00};
    ASSERT_TRUE(handle->getFeature(buffer));

    bus.setFaults(id, SimFaults{.featureGetFails = true});
    buffer = {0x02, 0x00};
    EXPECT_FALSE(handle->getFeature(buffer));
    EXPECT_EQ(handle->lastError(), win_error::kGenFailure);
    EXPECT_THAT(bus.featureGetsAsked(id), ElementsAre(0x05, 0x02));
    // An empty buffer has no byte to hold a report ID. The get fault is still set here, yet the
    // error is kInvalidParameter, so the buffer check takes precedence over the injected fault.
    EXPECT_FALSE(handle->getFeature(std::span<uint8_t>()));
    EXPECT_EQ(handle->lastError(), win_error::kInvalidParameter);
}

TEST(SimHandleSend, RecordsEachReportWithKindBytesAndHandle) {
    SimBus bus;
    const SimDeviceId id = bus.addDevice(NumberedModel());
    auto first = bus.open(bus.pathOf(id));
    auto second = bus.open(bus.pathOf(id));
    ASSERT_TRUE(first->setFeature(Bytes({0x02, 0x01, 0x02})));
    ASSERT_TRUE(second->writeOutput(Bytes({0x03, 0xdd})));
    // Closing the first handle before opening the third shows that handle numbers are not reused:
    // the third open gets 3, not 1.
    first.reset();
    auto third = bus.open(bus.pathOf(id));
    ASSERT_TRUE(third->writeOutput(Bytes({0x03, 0x04})));

    const auto got = bus.received(id);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, SimReceivedReport::Kind::Feature);
    EXPECT_EQ(got[0].bytes, Bytes({0x02, 0x01, 0x02}));
    EXPECT_EQ(got[0].handleId, 1u);
    EXPECT_EQ(got[1].kind, SimReceivedReport::Kind::Output);
    EXPECT_EQ(got[1].bytes, Bytes({0x03, 0xdd}));
    EXPECT_EQ(got[1].handleId, 2u);
    EXPECT_EQ(got[2].handleId, 3u);
}

TEST(SimHandleSend, InjectedFailuresThenSuccess) {
    SimBus bus;
    const SimDeviceId id = bus.addDevice(NumberedModel());
    // One count covers both kinds of send: setFeature takes it from 2 to 1 and writeOutput from 1
    // to 0, so the next write succeeds. The bus lowers the stored fault itself, which is why
    // faults() reads back 0.
    bus.setFaults(id, SimFaults{.sendFailures = 2});
    auto handle = bus.open(bus.pathOf(id));
    EXPECT_FALSE(handle->setFeature(Bytes({0x02, 0x01})));
    EXPECT_EQ(handle->lastError(), win_error::kGenFailure);
    EXPECT_FALSE(handle->writeOutput(Bytes({0x03, 0x02})));
    EXPECT_TRUE(bus.received(id).empty());
    EXPECT_EQ(bus.faults(id).sendFailures, 0);
    EXPECT_TRUE(handle->writeOutput(Bytes({0x03, 0x03})));
    const auto got = bus.received(id);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes, Bytes({0x03, 0x03}));
    EXPECT_FALSE(handle->setFeature(std::span<const uint8_t>()));
    EXPECT_EQ(handle->lastError(), win_error::kInvalidParameter);
}

TEST(SimHandleSend, ObserverSeesEachReportAfterItIsRecorded) {
    SimBus bus;
    const SimDeviceId id = bus.addDevice(NumberedModel());
    // Holds how many reports were on record at each call of the observer. The first entry is 1,
    // not 0, because the report is stored before the observer runs.
    std::vector<size_t> recordedWhenCalled;
    std::vector<uint8_t> firstBytes;
    // The observer calls back into the bus: it runs outside the bus lock.
    bus.setReceiveObserver([&](SimDeviceId device, const SimReceivedReport& report) {
        EXPECT_EQ(device, id);
        recordedWhenCalled.push_back(bus.received(device).size());
        firstBytes.push_back(report.bytes[0]);
    });
    bus.setFaults(id, SimFaults{.sendFailures = 1});
    auto handle = bus.open(bus.pathOf(id));
    handle->setFeature(Bytes({0x02, 0x00}));  // fails: not observed
    handle->setFeature(Bytes({0x02, 0x01}));
    handle->writeOutput(Bytes({0x03, 0x01}));
    EXPECT_THAT(recordedWhenCalled, ElementsAre(1u, 2u));
    EXPECT_THAT(firstBytes, ElementsAre(0x02, 0x03));
}

TEST(SimHandleRemoval, EveryCallFailsWithDeviceNotConnected) {
    SimBus bus;
    SimDeviceModel model = NumberedModel();
    model.featureReplies[0x02] = {0x02, 0x01};
    const SimDeviceId id = bus.addDevice(model);
    auto handle = bus.open(bus.pathOf(id));
    ASSERT_TRUE(handle->setFeature(Bytes({0x02, 0x07})));
    const std::string path = bus.pathOf(id);
    bus.removeDevice(id);

    DeviceAttributes attributes;
    HidCapabilityRecord record;
    std::string problem;
    std::string serial;
    std::vector<uint8_t> buffer = {0x02, 0x00};
    EXPECT_FALSE(handle->attributes(attributes));
    EXPECT_FALSE(handle->capabilities(record, problem));
    EXPECT_FALSE(handle->serialNumber(serial));
    EXPECT_FALSE(handle->getFeature(buffer));
    EXPECT_FALSE(handle->setFeature(Bytes({0x02, 0x08})));
    EXPECT_FALSE(handle->writeOutput(Bytes({0x03, 0x08})));
    EXPECT_EQ(handle->lastError(), win_error::kDeviceNotConnected);
    EXPECT_EQ(bus.open(path), nullptr);
    // Queueing input for a removed device is refused through the return value, while the id itself
    // stays valid for received() and openHandles().
    EXPECT_FALSE(bus.queueInput(id, Bytes({0x01, 0, 0, 0, 0})));
    // What the device received before it went stays on record.
    ASSERT_EQ(bus.received(id).size(), 1u);
    // Removal does not close handles. The count drops only when the owner lets go of the handle,
    // so the device's record must outlast its removal.
    EXPECT_EQ(bus.openHandles(id), 1);
    handle.reset();
    EXPECT_EQ(bus.openHandles(id), 0);
}

// Events included: on Windows each handle's channel reads and writes on
// events of its own, which go with it. No other thread runs meanwhile.
TEST(SimBusLifetime, ClosesEveryDescriptorOrHandleItOpened) {
    using qzdev::test::CountedHandles;
    // Taken before the bus exists and compared after both the bus and the surviving handle are
    // gone, so anything either of them leaves open shows as a difference.
    const size_t before = qzdev::test::OpenHandleCount(CountedHandles::FilesAndEvents);
    {
        std::unique_ptr<HidHandle> survivor;
        {
            SimBus bus;
            const SimDeviceId removed = bus.addDevice(NumberedModel());
            const SimDeviceId kept = bus.addDevice(UnnumberedModel());
            auto a = bus.open(bus.pathOf(removed));
            auto b = bus.open(bus.pathOf(removed));
            auto c = bus.open(bus.pathOf(kept));
            // Nobody reads this report, so handle c is closed with input still waiting.
            bus.queueInput(kept, {0x01});
            bus.removeDevice(removed);
            // One handle of the removed device is closed here by hand and the other at the end of
            // the scope. Locals are destroyed in reverse order, so b and c go before the bus, and
            // only the survivor goes after it.
            a.reset();
            survivor = bus.open(bus.pathOf(kept));
        }
        // A handle may outlive the bus object: the state it shares stays.
        EXPECT_TRUE(survivor->writeOutput(Bytes({0x03, 0x01})));
    }
    EXPECT_EQ(qzdev::test::OpenHandleCount(CountedHandles::FilesAndEvents), before);
}

// Cuts an event down to the two parts the tests compare. The defaulted equality is what lets
// ElementsAre match whole entries.
struct Seen {
    DeviceEvent::Kind kind;
    std::string path;
    bool operator==(const Seen&) const = default;
};

// Dispatching must come first, so that notifications still waiting reach the bus before its events
// are taken. Taking empties the queue, so a second call returns only what has happened since.
std::vector<Seen> Take(SimBus& bus) {
    qzdev::test::DispatchDeviceEvents();
    std::vector<Seen> seen;
    for (const DeviceEvent& event : bus.takeEvents()) seen.push_back({event.kind, event.path});
    return seen;
}

constexpr auto kArrival = DeviceEvent::Kind::Arrival;
constexpr auto kRemoval = DeviceEvent::Kind::Removal;

// Plugging and pulling queue events only while they are started; the
// controlling thread has something to take exactly while some wait (the
// descriptor is readable, or the notification window has messages).
TEST(SimBusEvents, PlugsAndPullsQueueEventsWhileStarted) {
    SimBus bus;
    const SimDeviceId before = bus.addDevice(NumberedModel());
    bus.unplug(before);  // before startEvents: never delivered
    // Delivery is started before the bus's own events, and the end of the test stops the two in
    // the opposite order.
    ASSERT_TRUE(StartEventDelivery(ProgramInstance(), nullptr));
    ASSERT_TRUE(bus.startEvents());
    EXPECT_FALSE(qzdev::test::DeviceEventsWaiting(bus));
    EXPECT_THAT(Take(bus), ElementsAre());

    const SimDeviceId id = bus.addDevice(UnnumberedModel());
    const std::string path = bus.pathOf(id);
    EXPECT_TRUE(qzdev::test::DeviceEventsWaiting(bus));
    bus.unplug(id);
    EXPECT_FALSE(bus.present(id));
    const SimDeviceId other = bus.addDevice(NumberedModel());
    EXPECT_FALSE(bus.plug(other));  // present already
    EXPECT_TRUE(bus.plug(id));
    EXPECT_FALSE(bus.plug(id));
    EXPECT_FALSE(bus.plug(999));
    bus.removeDevice(999);
    EXPECT_EQ(bus.pathOf(id), path);  // the same port: the same path
    // Four events come from the calls above: adding and unplugging the first device, adding the
    // other, and plugging the first back in. The refused plugs and the removal of the unknown id
    // 999 add nothing.
    EXPECT_THAT(Take(bus), ElementsAre(Seen{kArrival, path}, Seen{kRemoval, path}, Seen{kArrival, bus.pathOf(other)},
                                       Seen{kArrival, path}));
    EXPECT_FALSE(qzdev::test::DeviceEventsWaiting(bus));

    // Leaves one removal untaken, so that stopping has something to drop.
    bus.unplug(id);
    // Stopping drops what waits, and queues nothing more.
    bus.stopEvents();
    StopEventDelivery();
    EXPECT_FALSE(qzdev::test::DeviceEventsWaiting(bus));
    bus.plug(id);
    EXPECT_THAT(Take(bus), ElementsAre());
}

TEST(SimBusEvents, PluggedDeviceGetsItsOldPathUnlessAnotherTookIt) {
    SimBus bus;
    const SimDeviceId a = bus.addDevice(NumberedModel());
    const SimDeviceId b = bus.addDevice(NumberedModel());
    const std::string pathA = bus.pathOf(a);
    bus.unplug(a);
    bus.unplug(b);
    ASSERT_TRUE(bus.plug(b));
    EXPECT_NE(bus.pathOf(b), pathA);  // b keeps its own path, though a's is free
    const SimDeviceId c = bus.addDevice(NumberedModel());
    EXPECT_EQ(bus.pathOf(c), pathA);  // a new copy takes the lowest free one
    // The old path of a now belongs to c, so a must come back under a different one; the set of
    // three distinct paths checks this.
    ASSERT_TRUE(bus.plug(a));
    EXPECT_EQ(std::set<std::string>({bus.pathOf(a), bus.pathOf(b), bus.pathOf(c)}).size(), 3u);
    // The devices came back in the order b, c, a, yet the list is a, b, c: a device keeps its
    // place from when it was first added.
    EXPECT_THAT(Enumerate(bus), ElementsAre(bus.pathOf(a), bus.pathOf(b), bus.pathOf(c)));
}

// A handle left open from before a pull is no reader of the device plugged
// in again; the handle opened after the plug is.
TEST(SimBusEvents, OnlyHandlesOpenedSincePlugCountAsReaders) {
    SimBus bus;
    const SimDeviceId id = bus.addDevice(NumberedModel());
    auto old = bus.open(bus.pathOf(id));
    WakeEvent wake;
    // With the event signalled beforehand, a read that finds no report returns Cancelled at once
    // instead of blocking. The attempt alone is enough to make the handle count as a reader.
    wake.signal();
    std::vector<uint8_t> buffer(5);
    EXPECT_EQ(old->readInput(buffer, wake).status, ReadStatus::Cancelled);
    // A zero timeout turns the wait into a plain check of the present state.
    EXPECT_TRUE(bus.waitForReader(id, std::chrono::milliseconds(0)));
    bus.unplug(id);
    bus.plug(id);
    EXPECT_FALSE(bus.waitForReader(id, std::chrono::milliseconds(0)));
    // The event is still signalled, yet the result is Gone: for a handle from before the pull, the
    // lost device outranks the cancel, and plugging in again does not revive it.
    EXPECT_EQ(old->readInput(buffer, wake).status, ReadStatus::Gone);
    auto fresh = bus.open(bus.pathOf(id));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->readInput(buffer, wake).status, ReadStatus::Cancelled);
    EXPECT_TRUE(bus.waitForReader(id, std::chrono::milliseconds(0)));
    ASSERT_TRUE(bus.queueInput(id, Bytes({0x01, 1, 2, 3, 4})));
    EXPECT_EQ(bus.undeliveredInput(id), 1u);
}

}  // namespace
}  // namespace qzdev::platform::sim
