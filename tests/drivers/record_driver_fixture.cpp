/*
 * Supports the driver tests that run the library on a simulated bus. StartLibrary registers a
 * callback that turns each notified record into text and appends it to one global log, and the
 * tests read or wait on that log under its mutex. Input ties the two ends together by queueing a
 * report and waiting until the log grows. The other helpers compare a recorded model with its
 * driver's traits, replug a device, and read back a unit's stored record or serial number.
 */
#include "drivers/record_driver_fixture.h"

#include <chrono>

#include "descriptor/parser.h"
#include "drivers/record_driver.h"
#include "hotplug.h"
#include "library_state.h"
#include "record_layout.h"

namespace qzdev::test {

namespace {

// The mutex guards inputs, and changed is signalled after each append so that WaitInputs can sleep
// instead of polling.
struct InputLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<LoggedInput> inputs;
};
InputLog g_log;

// The record is turned into text before the callback returns, so the log keeps no pointer into the
// library's memory. Formatting is done before the lock is taken, which keeps the locked part
// short.
int LogInput(int type, uint16_t index, const void* record) {
    const RecordLayout* layout = RecordLayoutForType(type);
    LoggedInput input{type, index, layout ? FormatRecord(*layout, record) : "<no layout>"};
    std::lock_guard lock(g_log.mutex);
    g_log.inputs.push_back(std::move(input));
    g_log.changed.notify_all();
    return 0;
}

void ClearLog() {
    std::lock_guard lock(g_log.mutex);
    g_log.inputs.clear();
}

// An upper bound, not a delay: a wait ends as soon as its condition holds, and the full time
// passes only when the awaited input does not come.
constexpr auto kPatience = std::chrono::seconds(10);

}  // namespace

std::ostream& operator<<(std::ostream& out, const LoggedInput& input) {
    return out << "input " << input.type << " " << input.index << " " << input.record;
}

// Report ID -> byte length (ID included) of every report of one kind.
std::map<int, int> ReportLengths(const HidCollectionCaps& collection, ReportKind kind) {
    std::map<int, int> lengths;
    // Several capabilities may share a report ID, so their sizes add up. Three 8-bit values give
    // 3, and the ID byte added below makes 4. The division is made per capability, which suits
    // fields that fill whole bytes.
    for (const HidCapability& cap : collection.of(kind).value)
        lengths[cap.reportId] += cap.reportCount * cap.bitSize / 8;
    for (auto& [id, length] : lengths) length += 1;
    return lengths;
}

std::string PrintedBytes(int type, const void* record, size_t size) {
    const RecordLayout* layout = RecordLayoutForType(type);
    if (layout == nullptr) return "<no layout>";
    // The size is compared before formatting, because the layout's offsets are meaningless for a
    // record of another size.
    if (RecordSize(*layout) != size) return "<layout of " + std::to_string(RecordSize(*layout)) + " bytes>";
    return FormatRecord(*layout, record);
}

void ExpectModelMatchesDriver(const ModelExpectation& expected) {
    SCOPED_TRACE(expected.file);
    const platform::sim::RecordedDevice device = LoadModel(expected.file);
    const platform::sim::SimDeviceModel& model = device.model;
    EXPECT_EQ(model.vendorId, TestVendorId());
    EXPECT_EQ(model.productId, expected.productId);
    EXPECT_EQ(model.serialNumber.has_value(), expected.serial);
    if (model.serialNumber) {
        EXPECT_LE(model.serialNumber->size(), kSerialStringMaxCharacters);
    }

    ParsedDescriptor parsed;
    DescriptorError error;
    ASSERT_TRUE(ParseReportDescriptor(model.descriptor, parsed, error)) << error.reason << " at " << error.offset;
    // Needed before the first collection is taken below; an ASSERT leaves this function at once.
    ASSERT_EQ(parsed.collections.size(), 1u);
    const HidCollectionCaps& collection = parsed.collections[0];
    const int layout = static_cast<int>(expected.traits.inputLayoutLength);
    EXPECT_EQ(collection.caps.inputReportByteLength, layout);
    EXPECT_EQ(ReportLengths(collection, ReportKind::Input).size(), 1u);
    EXPECT_EQ(ReportLengths(collection, ReportKind::Feature), expected.features);
    EXPECT_EQ(ReportLengths(collection, ReportKind::Output), (std::map<int, int>{}));

    // The model must answer each feature report its descriptor declares, at the declared length,
    // and hold no reply for an undeclared one.
    std::map<int, int> replies;
    for (const auto& [id, reply] : model.featureReplies) replies[id] = static_cast<int>(reply.size());
    EXPECT_EQ(replies, expected.features);

    EXPECT_FALSE(device.reports.empty());
    for (const auto& report : device.reports) EXPECT_EQ(report.bytes.size(), size_t(layout)) << "line " << report.line;
}

void RecordDriverTest::SetUp() {
    SimBusTest::SetUp();
    // The log is global and outlives a single test, so it has to be emptied here.
    ClearLog();
}

void RecordDriverTest::TearDown() {
    SimBusTest::TearDown();  // closes the library: no callback runs after this
    ClearLog();
}

// The callback is registered after the library has started, so what units already on the bus
// notify before that moment is not logged.
void RecordDriverTest::StartLibrary() {
    ASSERT_EQ(QZDEV_Init(nullptr), 0);
    ASSERT_EQ(QZDEV_SetInputCallback(LogInput), 1);
}

std::vector<LoggedInput> RecordDriverTest::Inputs() {
    std::lock_guard lock(g_log.mutex);
    return g_log.inputs;
}

// The count is the total since the log was last cleared, not the number of new inputs. Returns
// false when the time runs out.
bool RecordDriverTest::WaitInputs(size_t count) {
    std::unique_lock lock(g_log.mutex);
    return g_log.changed.wait_for(lock, kPatience, [&] { return g_log.inputs.size() >= count; });
}

bool RecordDriverTest::Input(platform::sim::SimDeviceId device, std::vector<uint8_t> report) {
    // Counted before queueing, since the notification may arrive before queueInput returns. An
    // input from another device would also end the wait, so reports are played one at a time.
    const size_t before = Inputs().size();
    return bus().queueInput(device, std::move(report)) && WaitInputs(before + 1);
}

std::string RecordDriverTest::StoredOf(int type, int index) {
    // The cast gives null both when there is no such unit and when the unit is not a RecordDriver.
    const auto* unit = dynamic_cast<const drivers::RecordDriver*>(UnitAt(type, index));
    if (unit == nullptr) return "(no unit)";
    const RecordLayout* layout = RecordLayoutForType(type);
    return layout ? FormatRecord(*layout, unit->storedRecord().data()) : "<no layout>";
}

// The path is read while the device still exists, and the device leaves the bus before the removal
// is announced. The new device must get the same path for the library to take it as the same unit
// returning. The caller's ID is replaced, because the old one names the removed device.
void RecordDriverTest::Replug(platform::sim::SimDeviceId& device, const platform::sim::SimDeviceModel& model) {
    const std::string path = bus().pathOf(device);
    bus().removeDevice(device);
    HandleDeviceEvent(Library().registry, bus(), {platform::DeviceEvent::Kind::Removal, path});
    device = bus().addDevice(model);
    ASSERT_EQ(bus().pathOf(device), path);
    HandleDeviceEvent(Library().registry, bus(), {platform::DeviceEvent::Kind::Arrival, path});
}

std::string RecordDriverTest::SerialOf(int type, int index) {
    DeviceInfo info;
    // The size field has to be filled in before the call. A failed call gives "<no unit>", which
    // keeps it apart from a unit with an empty serial number.
    info.size = QZDEV_DEVICE_INFO_SIZE;
    if (QZDEV_GetDeviceInfo(type, index, &info) != QZDEV_OK) return "<no unit>";
    return info.serialNumber;
}

}  // namespace qzdev::test
