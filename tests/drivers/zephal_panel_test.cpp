// The autopilot panel end to end on the simulated bus, with the panel models
// of models/: open-time reads, stored input, the flat functions' reports and
// result codes, and calls made from inside the input callback.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "drivers/zephal_panel.h"
#include "descriptor/parser.h"
#include "io/output_steps.h"
#include "io/unit.h"
#include "platform/sim/recording.h"
#include "drivers/record_driver_fixture.h"
#include "support/sim_fixture.h"

namespace qzdev {
namespace {

using drivers::kZephalDisplays;
using platform::sim::RecordedDevice;
using platform::sim::SimDeviceId;
using platform::sim::SimReceivedReport;
using test::LoadModel;
using test::ReportLengths;

using Fields = std::array<int64_t, 7>;

// Turns a record into one comparable array. The elements are 64 bits wide so that negative steps
// and a switch word with its top bit set both keep their value.
Fields FieldsOf(const ZephalInputState& s) {
    return {s.crsLDelta, s.spdDelta, s.hdgDelta, s.altDelta, s.vsDelta, s.crsRDelta, s.switches};
}

// Every record that reached the input callback, and an action the callback
// runs first (on the read thread) when a test sets one.
struct InputLog {
    // Guards the records and the action, which the read thread and the test's own thread both use.
    // Every access goes through a function that takes this lock.
    std::mutex mutex;
    // Signalled after each appended record, which is what WaitRecords sleeps on.
    std::condition_variable changed;
    std::vector<std::pair<uint16_t, Fields>> records;
    // Empty unless a test sets it; RecordInput checks for that before the call.
    std::function<void(uint16_t index, const ZephalInputState&)> during;
};
// A global, because the callback is a plain function without a context argument and has no other
// way to reach the running test. The fixture therefore clears it before and after every test.
InputLog g_log;

// Runs in two stages: first the test's action, then the entry in the log. A test that has seen the
// record arrive thus knows that the action has finished, and may read what the action wrote.
// Records of types other than 12 are ignored.
int RecordInput(int type, uint16_t index, const void* record) {
    if (type != 12) return 0;
    ZephalInputState state;
    // Copied instead of cast, so that nothing is assumed about the alignment of the memory behind
    // the pointer.
    std::memcpy(&state, record, sizeof state);
    std::function<void(uint16_t, const ZephalInputState&)> during;
    {
        std::lock_guard lock(g_log.mutex);
        // The action is copied under the lock and called after the lock is released. Called under
        // it, an action that used Records or SetDuring would block on a mutex its own thread
        // already holds.
        during = g_log.during;
    }
    if (during) during(index, state);
    std::lock_guard lock(g_log.mutex);
    g_log.records.emplace_back(index, FieldsOf(state));
    g_log.changed.notify_all();
    return 0;
}

// All read values of a panel, by QZDEV_ZephalGetInputs (which clears the steps).
struct Inputs {
    int result = -1;
    Fields fields{};
};

// Passes a pointer for every value, so a successful call clears all six steps, and a second call
// sees them as 0. The 99s and 0xDEADBEEF are fillers: if they come back, the call wrote nothing.
Inputs GetInputs(int index) {
    int16_t s[6] = {99, 99, 99, 99, 99, 99};
    uint32_t switches = 0xDEADBEEF;
    Inputs in;
    in.result = QZDEV_ZephalGetInputs(index, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &switches);
    in.fields = {s[0], s[1], s[2], s[3], s[4], s[5], switches};
    return in;
}

class ZephalPanelTest : public test::SimBusTest {
protected:
    void SetUp() override {
        SimBusTest::SetUp();
        // A record or action left by an earlier test would upset the counts that Input and
        // WaitRecords work with.
        ResetLog();
    }

    void TearDown() override {
        SimBusTest::TearDown();  // closes the library: no callback runs after this
        // Comes after the library is closed, since until then a late callback could still add a
        // record to the log.
        ResetLog();
    }

    static void ResetLog() {
        std::lock_guard lock(g_log.mutex);
        g_log.records.clear();
        g_log.during = nullptr;
    }

    // Takes effect from the next record on; a callback already running keeps the copy it took.
    // Passing nullptr removes the action.
    static void SetDuring(std::function<void(uint16_t, const ZephalInputState&)> action) {
        std::lock_guard lock(g_log.mutex);
        g_log.during = std::move(action);
    }

    // Tests add their devices before calling this, so that the panels are found and opened during
    // the start. The callback is registered after that and its success value is 1, not 0. A failed
    // ASSERT here leaves this helper but does not end the test that called it.
    void StartLibrary() {
        ASSERT_EQ(QZDEV_Init(nullptr), 0);
        ASSERT_EQ(QZDEV_SetInputCallback(RecordInput), 1);
    }

    // Returns a copy, so that a test can look through the list while the read thread goes on
    // appending.
    static std::vector<std::pair<uint16_t, Fields>> Records() {
        std::lock_guard lock(g_log.mutex);
        return g_log.records;
    }

    // Waits (up to a generous deadline, so that a fault fails rather than
    // hangs) until `count` records reached the callback.
    static bool WaitRecords(size_t count) {
        std::unique_lock lock(g_log.mutex);
        // The condition is checked before sleeping as well, so a record that arrived before the
        // call is not missed. The result is false if the deadline passes with too few records.
        return g_log.changed.wait_for(lock, std::chrono::seconds(10), [&] { return g_log.records.size() >= count; });
    }

    // Sends one input report and waits for its notification.
    bool Input(SimDeviceId device, std::vector<uint8_t> report) {
        // The count is taken before the report is queued. Taken afterwards, it could already
        // include the new record, and the wait would be for one that does not come. The count
        // covers all panels, so a test should have one report under way at a time. If queueing
        // fails, the function returns false without waiting.
        const size_t before = Records().size();
        return bus().queueInput(device, std::move(report)) && WaitRecords(before + 1);
    }

    // Panels are units of type 12, and index is the number that the flat functions take.
    static Unit* PanelUnit(int index) { return test::UnitAt(12, index); }

    // What the hot-plug monitor does when a panel is pulled.
    void Remove(SimDeviceId device, int index) {
        // The device leaves the bus first, then the unit's threads are stopped, and last the unit
        // is marked as not connected. The unit object stays in its slot, which is why a test can
        // still ask the removed panel about its queue.
        bus().removeDevice(device);
        PanelUnit(index)->Stop();
        PanelUnit(index)->setConnected(false);
    }
};

// Checks the recorded models against the driver's tables, so that the other tests here do not rest
// on a model the driver would not meet. The two versions share their input and feature reports;
// the newer one has output reports as well.
TEST_F(ZephalPanelTest, ModelsDescribeThePanelsReports) {
    // What the driver reads and sends, from its own tables.
    std::map<int, int> sent;
    // The extra byte is the report ID, so a three-digit display needs 4 bytes and a five-digit one
    // 6.
    for (const auto& display : kZephalDisplays) sent[display.reportId] = display.segmentCount + 1;
    sent[drivers::kZephalBrightnessReportId] = 2;
    sent[drivers::kZephalLedReportId] = 5;
    // The feature reports are the ones that are sent plus the initial-state report, which is read
    // at open.
    std::map<int, int> features = sent;
    features[drivers::kZephalInitialStateReportId] = static_cast<int>(drivers::kZephalInitialStateLength);
    std::map<int, int> eightByteOutputs;
    // As output reports, all of them are declared with eight bytes whatever their content needs;
    // this is why the driver's short reports arrive padded on such a panel.
    for (const auto& [id, length] : sent) eightByteOutputs[id] = 8;

    struct Case {
        const char* file;
        bool outputReports;  // version 2.00 and above
    };
    for (const Case c : {Case{"zephal-v1.rec", false}, Case{"zephal-v2.rec", true}}) {
        SCOPED_TRACE(c.file);
        const RecordedDevice device = LoadModel(c.file);
        const platform::sim::SimDeviceModel& model = device.model;
        EXPECT_EQ(model.vendorId, test::TestVendorId());
        EXPECT_EQ(model.productId, 100);
        // The version in the model has to agree with the kind of reports it describes, as the
        // panel's version decides how a report is sent.
        EXPECT_EQ(model.versionNumber >= 0x0200, c.outputReports);
        ASSERT_TRUE(model.serialNumber.has_value());
        // A longer serial number would be cut at open, and the recorded value could then not be
        // compared as it stands.
        EXPECT_LE(model.serialNumber->size(), drivers::kZephalMaxSerialLength);
        ASSERT_EQ(model.featureReplies.count(16), 1u);
        EXPECT_EQ(model.featureReplies.at(16).size(), 8u);

        ParsedDescriptor parsed;
        DescriptorError error;
        // An ASSERT, since the lines below index into the parsed result, which would be of no use
        // after an error.
        ASSERT_TRUE(ParseReportDescriptor(model.descriptor, parsed, error)) << error.reason << " at " << error.offset;
        ASSERT_EQ(parsed.collections.size(), 1u);
        const HidCollectionCaps& collection = parsed.collections[0];
        EXPECT_EQ(ReportLengths(collection, ReportKind::Input), (std::map<int, int>{{1, 8}}));
        EXPECT_EQ(ReportLengths(collection, ReportKind::Feature), features);
        // The older panel has no output report at all, so the expected map is empty and the output
        // length below is 0.
        const std::map<int, int> outputs = c.outputReports ? eightByteOutputs : std::map<int, int>();
        EXPECT_EQ(ReportLengths(collection, ReportKind::Output), outputs);
        EXPECT_EQ(collection.caps.inputReportByteLength, 8);
        EXPECT_EQ(collection.caps.featureReportByteLength, 8);
        EXPECT_EQ(collection.caps.outputReportByteLength, c.outputReports ? 8 : 0);

        // Without this check a model that lost its recording would pass, because the loop below
        // would have nothing to look at.
        EXPECT_FALSE(device.reports.empty());
        for (const auto& report : device.reports) {
            EXPECT_EQ(report.bytes.size(), 8u) << "line " << report.line;
            // Uses at() because the size check above does not stop the test: on an empty report it
            // throws instead of reading past the end.
            EXPECT_EQ(report.bytes.at(0), 1) << "line " << report.line;
        }
    }
}

// Opens four panels that differ in their state reply and serial number. Whatever a reply looks
// like, the panel must open, count as connected and answer with usable values: zeros where no
// state could be read and an empty text where there is no serial number.
TEST_F(ZephalPanelTest, OpenReadsTheInitialStateAndTheSerialNumber) {
    const RecordedDevice v1 = LoadModel("zephal-v1.rec");
    struct Case {
        const char* name;
        // Without a value the panel gives no reply to the request; this differs from a reply that
        // carries zeros.
        std::optional<std::vector<uint8_t>> stateReply;
        std::optional<std::string> serial;
        Fields expected;
        const char* expectedSerial;
    };
    // The second row is 4 + 36 = 40 characters cut to 32, which leaves 28 sevens. Its state bytes
    // 0x1F 0x80 0x7E read in field order as 1, -1, -8, 0, 7, -2; the nibble order of input reports
    // would give other steps. In the last row the explicit length 6 keeps the zero character
    // inside the string.
    const Case cases[] = {
        {"model as recorded",
         v1.model.featureReplies.at(16),
         v1.model.serialNumber,
         {0, 0, 0, 0, 0, 0, 0x05},
         "ZPH-000123"},
        {"initial-state nibble order, long serial cut to 32",
         std::vector<uint8_t>{16, 0x1F, 0x80, 0x7E, 0x00, 0x00, 0x01, 0x02},
         "ZPH-" + std::string(36, '7'),
         {1, -1, -8, 0, 7, -2, 0x102},
         "ZPH-7777777777777777777777777777"},
        {"no reply, no serial", std::nullopt, std::nullopt, {}, ""},
        {"reply with another report ID, serial cut at a zero character",
         std::vector<uint8_t>{17, 0x11, 0x11, 0x11, 0, 0, 0, 1},
         std::string("ZPH\0-9", 6),
         {},
         "ZPH"},
    };
    std::vector<SimDeviceId> devices;
    for (const Case& c : cases) {
        platform::sim::SimDeviceModel model = v1.model;
        // The recorded replies are removed first. Otherwise the row without a reply would still
        // answer with the model's own state.
        model.featureReplies.clear();
        if (c.stateReply) model.featureReplies[16] = *c.stateReply;
        model.serialNumber = c.serial;
        devices.push_back(bus().addDevice(model));
    }
    // Starts without a callback, since the values are fetched with GetInputs and no input report
    // is sent.
    ASSERT_EQ(QZDEV_Init(nullptr), 0);
    // An ASSERT, because the loop below relies on the panels having indices 0 to 3 in the order
    // they were added.
    ASSERT_EQ(QZDEV_ZephalGetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        // One request for report 16 per panel, also where the reply is missing or unusable: a
        // failed read is not tried again.
        EXPECT_EQ(bus().featureGetsAsked(devices[i]), std::vector<uint8_t>{16}) << c.name;
        const Inputs in = GetInputs(i);
        EXPECT_EQ(in.result, QZDEV_OK) << c.name;
        EXPECT_EQ(in.fields, c.expected) << c.name;
        DeviceInfo info;
        info.size = QZDEV_DEVICE_INFO_SIZE;
        ASSERT_EQ(QZDEV_GetDeviceInfo(12, i, &info), QZDEV_OK);
        EXPECT_STREQ(info.serialNumber, c.expectedSerial) << c.name;
    }
}

TEST_F(ZephalPanelTest, RecordedInputReachesTheCallbackDecoded) {
    const RecordedDevice v1 = LoadModel("zephal-v1.rec");
    // The newer panel is added first and sends nothing. It moves the sending panel to index 1, so
    // that the expected records show whether the callback gets the right index and not just a
    // zero.
    bus().addDevice(LoadModel("zephal-v2.rec").model);
    const SimDeviceId panel = bus().addDevice(v1.model);
    StartLibrary();
    for (const auto& report : v1.reports) ASSERT_TRUE(Input(panel, report.bytes)) << "line " << report.line;
    // The recording moves one knob at a time. A step shows in the record of its own report and is
    // back at 0 in the next one, while the switch word 0x005 carries through until a further
    // switch makes it 0x105.
    const std::vector<std::pair<uint16_t, Fields>> expected = {
        {1, {0, 0, 0, 0, 0, 0, 0x005}},
        {1, {0, 0, 1, 0, 0, 0, 0x005}},   // HEADING one step right
        {1, {-1, 0, 0, 0, 0, 0, 0x005}},  // COURSE left one step left
        {1, {0, 0, 0, 0, 0, 0, 0x105}},
    };
    EXPECT_EQ(Records(), expected);
    // An all-zero report is still notified.
    ASSERT_TRUE(Input(panel, std::vector<uint8_t>(8, 0)));
    // No step and no switch is set, and still a record arrives: the driver does not filter out
    // reports that carry no change.
    EXPECT_EQ(Records().back(), (std::pair<uint16_t, Fields>{1, {}}));
}

// Covers what a call clears. A step is cleared when its pointer is given and the call succeeds;
// the switch word is a state, not a movement, and stays. The parts follow on from each other, so
// the order of the calls matters.
TEST_F(ZephalPanelTest, GetInputsReadsAndClearsTheLatestReport) {
    const SimDeviceId panel = bus().addDevice(LoadModel("zephal-v1.rec").model);
    StartLibrary();
    // The high nibble of byte 1 is COURSE left, here 1, and the last two bytes make the switch
    // word 0x102.
    const std::vector<uint8_t> crsLOne = {1, 0x10, 0, 0, 0, 0, 0x01, 0x02};

    // A second report replaces the first: its steps are not added.
    ASSERT_TRUE(Input(panel, crsLOne));
    ASSERT_TRUE(Input(panel, crsLOne));
    // After two equal reports the step is 1 and not 2.
    EXPECT_EQ(GetInputs(0).fields, (Fields{1, 0, 0, 0, 0, 0, 0x102}));
    // Read again without a report between: steps cleared, switches kept.
    EXPECT_EQ(GetInputs(0).fields, (Fields{0, 0, 0, 0, 0, 0, 0x102}));

    // Only the switch word asked: the steps stay stored.
    ASSERT_TRUE(Input(panel, {1, 0x03, 0x40, 0x5F, 0x80, 0, 0, 0}));
    uint32_t switches = 0;
    // The report sent just before holds HEADING 3, IAS/MACH 4, ALTITUDE 5 and COURSE right -1.
    // With null for all six steps, this call must leave every one of them for the calls below.
    ASSERT_EQ(QZDEV_ZephalGetInputs(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &switches), 0);
    EXPECT_EQ(switches, 0x80000000u);
    // Some steps asked: only those are cleared.
    int16_t hdg = 0, alt = 0;
    ASSERT_EQ(QZDEV_ZephalGetInputs(0, nullptr, nullptr, &hdg, &alt, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(hdg, 3);
    EXPECT_EQ(alt, 5);
    // HEADING and ALTITUDE were taken by the call before and are 0 now. IAS/MACH 4 and COURSE
    // right -1 were not asked for and are still there.
    EXPECT_EQ(GetInputs(0).fields, (Fields{0, 4, 0, 0, 0, -1, 0x80000000}));

    // A panel that is not connected answers 3 and neither copies nor clears.
    ASSERT_TRUE(Input(panel, crsLOne));
    // Changes the flag alone: the device stays on the bus and the unit keeps its stored record, so
    // any change found below would come from the refused call.
    PanelUnit(0)->setConnected(false);
    const Inputs refused = GetInputs(0);
    EXPECT_EQ(refused.result, QZDEV_ERR_NOT_CONNECTED);
    // The fillers from GetInputs are all still in place, so the refused call wrote to none of the
    // eight-argument call's outputs.
    EXPECT_EQ(refused.fields, (Fields{99, 99, 99, 99, 99, 99, 0xDEADBEEF}));
    PanelUnit(0)->setConnected(true);
    // The step of 1 is still stored after the refusal and can be fetched once the panel is
    // connected again.
    EXPECT_EQ(GetInputs(0).fields, (Fields{1, 0, 0, 0, 0, 0, 0x102}));
}

// One call of a flat output function on a unit index, and the report it queues.
struct OutputCall {
    const char* name;
    std::function<int(int index)> call;
    // The report as built, with its ID first and without padding. A test that expects output
    // reports pads it itself.
    std::vector<uint8_t> report;
};

// One table for two tests: what each function sends, and which result codes it gives. A function
// added here is covered by both. Each display has a row with text and a row with ready segment
// bytes, and null appears in both forms as a blank display.
std::vector<OutputCall> OutputCalls() {
    // Exactly sized, so that a read past the display's digits is caught by
    // the address sanitizer.
    static const std::vector<uint8_t> three = {0x01, 0x02, 0x04};
    static const std::vector<uint8_t> five = {0x08, 0x10, 0x20, 0x40, 0x80};
    // The text rows go through the segment encoder: "SPd" becomes 0x6D, 0x73, 0x5E, and the two
    // unused digits are 0. The segment rows pass their bytes on unchanged. The lambdas can use the
    // two vectors without capturing them, and after this function has returned, because the
    // vectors are static.
    return {
        {"CrsL text 12.3", [](int i) { return QZDEV_ZephalSetCrsLText(i, "12.3"); }, {3, 0x06, 0xDB, 0x4F}},
        {"Spd text SPd", [](int i) { return QZDEV_ZephalSetSpdText(i, "SPd"); }, {5, 0x6D, 0x73, 0x5E, 0, 0}},
        {"Hdg text -.-", [](int i) { return QZDEV_ZephalSetHdgText(i, "-.-"); }, {7, 0xC0, 0x40, 0, 0, 0}},
        {"Alt text ab", [](int i) { return QZDEV_ZephalSetAltText(i, "ab"); }, {9, 0x5F, 0x7C, 0, 0, 0}},
        {"Alt text 1234567",
         [](int i) { return QZDEV_ZephalSetAltText(i, "1234567"); },
         {9, 0x06, 0x5B, 0x4F, 0x66, 0x6D}},
        {"VS text .5", [](int i) { return QZDEV_ZephalSetVSText(i, ".5"); }, {11, 0x80, 0x6D, 0, 0, 0}},
        {"VS empty text", [](int i) { return QZDEV_ZephalSetVSText(i, ""); }, {11, 0, 0, 0, 0, 0}},
        {"CrsR text 1..2", [](int i) { return QZDEV_ZephalSetCrsRText(i, "1..2"); }, {13, 0x86, 0x80, 0x5B}},
        {"CrsR null text", [](int i) { return QZDEV_ZephalSetCrsRText(i, nullptr); }, {13, 0, 0, 0}},
        {"CrsL segs", [](int i) { return QZDEV_ZephalSetCrsLSegs(i, three.data()); }, {3, 0x01, 0x02, 0x04}},
        {"Spd segs", [](int i) { return QZDEV_ZephalSetSpdSegs(i, five.data()); }, {5, 0x08, 0x10, 0x20, 0x40, 0x80}},
        {"Hdg segs", [](int i) { return QZDEV_ZephalSetHdgSegs(i, five.data()); }, {7, 0x08, 0x10, 0x20, 0x40, 0x80}},
        {"Alt segs", [](int i) { return QZDEV_ZephalSetAltSegs(i, five.data()); }, {9, 0x08, 0x10, 0x20, 0x40, 0x80}},
        {"VS segs", [](int i) { return QZDEV_ZephalSetVSSegs(i, five.data()); }, {11, 0x08, 0x10, 0x20, 0x40, 0x80}},
        {"VS null segs", [](int i) { return QZDEV_ZephalSetVSSegs(i, nullptr); }, {11, 0, 0, 0, 0, 0}},
        {"CrsR segs", [](int i) { return QZDEV_ZephalSetCrsRSegs(i, three.data()); }, {13, 0x01, 0x02, 0x04}},
        {"LEDs 31 and 0", [](int i) { return QZDEV_ZephalSetLEDs(i, 0x80000001); }, {15, 0x80, 0, 0, 0x01}},
        {"LEDs", [](int i) { return QZDEV_ZephalSetLEDs(i, 0x12345678); }, {15, 0x12, 0x34, 0x56, 0x78}},
        {"brightness 8", [](int i) { return QZDEV_ZephalSetBrightness(i, 8); }, {14, 8}},
        {"brightness 31", [](int i) { return QZDEV_ZephalSetBrightness(i, 31); }, {14, 15}},
    };
}

// The same calls go to both panels: the older one must get feature reports in their own length and
// the newer one output reports padded to eight bytes. Entry i of what was received is compared
// with call i, so the test also checks that reports leave in the order of the calls.
TEST_F(ZephalPanelTest, EachFunctionSendsItsReportByThePanelsVersion) {
    const SimDeviceId v1 = bus().addDevice(LoadModel("zephal-v1.rec").model);
    const SimDeviceId v2 = bus().addDevice(LoadModel("zephal-v2.rec").model);
    StartLibrary();
    const std::vector<OutputCall> calls = OutputCalls();
    for (const OutputCall& c : calls) {
        // Results and reports are checked apart, because a function returns once its report is
        // queued. The table's 20 calls fit a queue that holds 25, even if nothing has been sent by
        // the end of the loop.
        EXPECT_EQ(c.call(0), QZDEV_OK) << c.name;
        EXPECT_EQ(c.call(1), QZDEV_OK) << c.name;
    }
    const auto features = WaitReceived(v1, calls.size());
    const auto outputs = WaitReceived(v2, calls.size());
    // Both lengths are checked before the loop, which indexes the received lists by the number of
    // calls.
    ASSERT_EQ(features.size(), calls.size());
    ASSERT_EQ(outputs.size(), calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(features[i].kind, SimReceivedReport::Kind::Feature) << calls[i].name;
        EXPECT_EQ(features[i].bytes, calls[i].report) << calls[i].name;
        EXPECT_EQ(outputs[i].kind, SimReceivedReport::Kind::Output) << calls[i].name;
        EXPECT_EQ(outputs[i].bytes, PadToEightBytes(calls[i].report)) << calls[i].name;
    }
}

// Tells four situations apart for every function: an index out of range (4 and -1), a slot that no
// panel has used (2), a panel that was pulled (1) and a connected one (0). The unused slot and the
// pulled panel give the same code, except for the brightness function.
TEST_F(ZephalPanelTest, ResultCodesByIndexSlotAndConnection) {
    bus().addDevice(LoadModel("zephal-v1.rec").model);
    const SimDeviceId pulled = bus().addDevice(LoadModel("zephal-v2.rec").model);
    StartLibrary();
    ASSERT_EQ(QZDEV_ZephalGetCount(), 2);
    Remove(pulled, 1);
    // The count covers connected panels and not used slots, so it drops to 1 although the pulled
    // panel's unit still exists.
    EXPECT_EQ(QZDEV_ZephalGetCount(), 1);

    struct Call {
        const char* name;
        std::function<int(int index)> call;
        // What the function answers for the pulled panel, the one result that is not the same for
        // all functions.
        int removedResult;
    };
    std::vector<Call> calls;
    for (const OutputCall& c : OutputCalls()) {
        // The brightness rows are recognised by the report ID in the first byte, so that the
        // shared table needs no extra column. For a pulled panel this function answers QZDEV_OK.
        const bool brightness = c.report[0] == drivers::kZephalBrightnessReportId;
        calls.push_back({c.name, c.call, brightness ? QZDEV_OK : QZDEV_ERR_NOT_CONNECTED});
    }
    // Added by hand, as reading the inputs sends no report and so has no row in the shared table.
    calls.push_back({"GetInputs", [](int i) { return GetInputs(i).result; }, QZDEV_ERR_NOT_CONNECTED});
    for (const Call& c : calls) {
        EXPECT_EQ(c.call(4), QZDEV_ERR_INDEX) << c.name;
        EXPECT_EQ(c.call(-1), QZDEV_ERR_INDEX) << c.name;
        EXPECT_EQ(c.call(2), QZDEV_ERR_NOT_CONNECTED) << c.name << ": empty slot";
        EXPECT_EQ(c.call(1), c.removedResult) << c.name << ": removed panel";
        // Holds for the brightness call as well: its QZDEV_OK does not mean that a report is
        // waiting for the panel's return.
        EXPECT_EQ(PanelUnit(1)->queuedReports(), 0u) << c.name << ": removed panel";
        // The panel that is still plugged in works on after each refused call, so an error on one
        // index does not affect another.
        EXPECT_EQ(c.call(0), QZDEV_OK) << c.name;
    }
}

// The queue holds 25 reports. A further one is refused whichever function builds it, and the
// waiting ones are neither replaced nor dropped.
TEST_F(ZephalPanelTest, FullQueueAnswersFourAndKeepsWhatWaits) {
    const SimDeviceId panel = bus().addDevice(LoadModel("zephal-v1.rec").model);
    StartLibrary();
    // Stopping without clearing the connected flag is what lets the queue fill: the functions
    // still accept reports, but none is taken out. With the sending side running, the count would
    // depend on timing.
    PanelUnit(0)->Stop();  // connected, but nobody sends
    // Each report carries its own number, so that the last one received tells which were kept.
    for (uint32_t i = 0; i < 25; ++i) ASSERT_EQ(QZDEV_ZephalSetLEDs(0, i), QZDEV_OK) << i;
    EXPECT_EQ(QZDEV_ZephalSetLEDs(0, 99), QZDEV_ERR_QUEUE_FULL);
    EXPECT_EQ(QZDEV_ZephalSetBrightness(0, 3), QZDEV_ERR_QUEUE_FULL);
    EXPECT_EQ(QZDEV_ZephalSetHdgText(0, "HDG"), QZDEV_ERR_QUEUE_FULL);
    // Null segments do not get around the limit: they stand for a blank display, which is a report
    // like any other.
    EXPECT_EQ(QZDEV_ZephalSetCrsLSegs(0, nullptr), QZDEV_ERR_QUEUE_FULL);
    PanelUnit(0)->Start();
    const auto received = WaitReceived(panel, 25);
    ASSERT_EQ(received.size(), 25u);
    // The last report is number 24, the 25th accepted one. The refused 99 did not push its way in.
    EXPECT_EQ(received.back().bytes, (std::vector<uint8_t>{15, 0, 0, 0, 24}));
}

// The library must not hold a lock during the callback that its own functions need, or the calls
// made here would block for good. The test also shows that the new report is stored before the
// callback runs: GetInputs called inside it already returns this report's values.
TEST_F(ZephalPanelTest, TheInputCallbackMayDriveItsPanel) {
    const SimDeviceId panel = bus().addDevice(LoadModel("zephal-v2.rec").model);
    StartLibrary();
    // Read by the test after Input has returned. That is late enough, because the record is
    // logged, and the wait ended, after the action is done.
    std::vector<int> results;  // written only inside the callback
    int16_t hdgSeen = 0;
    SetDuring([&](uint16_t index, const ZephalInputState& state) {
        uint32_t switches = 0;
        results.push_back(
            QZDEV_ZephalGetInputs(index, nullptr, nullptr, &hdgSeen, nullptr, nullptr, nullptr, &switches));
        results.push_back(QZDEV_ZephalSetLEDs(index, switches));
        results.push_back(QZDEV_ZephalSetHdgText(index, "HDG"));
        results.push_back(QZDEV_ZephalGetCount());
        // Compares the record handed to the callback with the values fetched through the flat
        // function; equal switch words give 1.
        results.push_back(state.switches == switches);
    });
    ASSERT_TRUE(Input(panel, {1, 0x02, 0, 0, 0, 0, 0x01, 0x02}));
    const auto received = WaitReceived(panel, 2);
    // Removed while the two locals still exist, because the action holds references to them.
    SetDuring(nullptr);
    // Three times QZDEV_OK, then a count of one panel, then the matching switch words.
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 1, 1}));
    EXPECT_EQ(hdgSeen, 2);
    ASSERT_EQ(received.size(), 2u);
    // The switch word 0x102 was passed on as the LED word, hence 0x01 and 0x02 in the last two of
    // its four bytes. The reports arrive in the order in which the callback queued them.
    EXPECT_EQ(received[0].bytes, PadToEightBytes({15, 0, 0, 0x01, 0x02}));
    EXPECT_EQ(received[1].bytes, PadToEightBytes({7, 0x76, 0x5E, 0x3D, 0, 0}));
    // HEADING is 0 because the callback asked for it, and the switch word is still there.
    EXPECT_EQ(GetInputs(0).fields, (Fields{0, 0, 0, 0, 0, 0, 0x102}));  // the callback took the step
}

}  // namespace
}  // namespace qzdev
