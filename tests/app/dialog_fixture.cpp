/*
 * Runs the real dialog against simulated panels, with TestLibrary between the dialog and the
 * library. Input goes onto the bus, the library calls CountedInput on its own thread, and the
 * count rises once the dialog's handler has returned. The test thread waits for that count and
 * then runs what the handler posted to the view. Output is checked the other way round, from the
 * reports the simulated panel received, with Fence marking how far they have come.
 */
#include "app/dialog_fixture.h"

#include "app/device_events.h"

#include <chrono>

#include "platform/sim/recording.h"
#include "program_state.h"
#include "queue_room.h"

namespace zephalchk::test {

namespace {

// The limit of the waits below; a passing test goes on as soon as its condition holds.
constexpr auto kPatience = std::chrono::seconds(10);

// The library in use by the running test; the input callback is a plain
// function, so it finds the counter here.
std::atomic<TestLibrary*> g_library{nullptr};

// Length of a panel output report by its ID (ID byte included).
size_t ReportLength(uint8_t id) {
    // 0 marks an ID with no known length, which Payload then leaves uncut.
    switch (id) {
    case 3:
    case 13: return 4;
    case 5:
    case 7:
    case 9:
    case 11: return 6;
    case 14: return 2;
    case 15: return 5;
    default: return 0;
    }
}

}  // namespace

TestLibrary::TestLibrary() { g_library.store(this); }

TestLibrary::~TestLibrary() {
    // A failed exchange overwrites its expected value, so it gets a copy of `this`. The pointer is
    // cleared only while it still names this object, not a library made later.
    TestLibrary* self = this;
    g_library.compare_exchange_strong(self, nullptr);
}

int TestLibrary::Init(void* instanceHandle) {
    // A preset result makes start-up fail without reaching the real library.
    if (initResult != 0) return initResult;
    return QzdevPanelLibrary::Init(instanceHandle);
}

int TestLibrary::Close() {
    ++closes;
    return QzdevPanelLibrary::Close();
}

int TestLibrary::SetInputCallback(QZDEV_InputCallback callback) {
    ++inputRegistrations;
    // Stored before registering, since a callback may come as soon as the library knows
    // CountedInput.
    inner_ = callback;
    return QzdevPanelLibrary::SetInputCallback(CountedInput);
}

int TestLibrary::SetDeviceChangeCallback(QZDEV_DeviceChangeCallback callback) {
    ++changeRegistrations;
    innerChange_ = callback;
    // Null is passed on as null, so that clearing the callback also clears it in the library.
    return QzdevPanelLibrary::SetDeviceChangeCallback(callback != nullptr ? CountedChange : nullptr);
}

int TestLibrary::CountedChange(int deviceType, uint16_t unitIndex, int event) {
    TestLibrary* library = g_library.load();
    const int result = library->innerChange_(deviceType, unitIndex, event);
    // Counted after the handler returns, so a test that sees the new count knows the dialog is
    // done with the change.
    ++library->unitChanges_;
    return result;
}

int TestLibrary::ZephalSetText(int display, int unitIndex, const char* text) {
    {
        // The lock ends before the library is called, so it is not held during the write.
        std::lock_guard lock(mutex_);
        textCalls_.push_back({display, unitIndex, text});
    }
    return QzdevPanelLibrary::ZephalSetText(display, unitIndex, text);
}

int TestLibrary::CountedInput(int deviceType, uint16_t unitIndex, const void* record) {
    TestLibrary* library = g_library.load();
    // The handler runs without the lock, so it may itself call ZephalSetText, which takes the same
    // mutex.
    const int result = library->inner_(deviceType, unitIndex, record);
    {
        // Raising the count under the mutex keeps a waiter from missing it between its test and
        // its sleep.
        std::lock_guard lock(library->mutex_);
        ++library->inputs_;
    }
    library->returned_.notify_all();
    return result;
}

// `count` is the total since this library object was made, not the number still to come. False
// when the patience runs out first.
bool TestLibrary::WaitForInputs(uint64_t count) {
    std::unique_lock lock(mutex_);
    return returned_.wait_for(lock, kPatience, [&] { return inputs_ >= count; });
}

uint64_t TestLibrary::inputs() const {
    std::lock_guard lock(mutex_);
    return inputs_;
}

std::vector<TestLibrary::TextCall> TestLibrary::textCalls() const {
    std::lock_guard lock(mutex_);
    return textCalls_;
}

void DialogTest::SetUp() {
    SimBusTest::SetUp();
    ResetProgramState();
}

void DialogTest::TearDown() {
    SimBusTest::TearDown();  // closes the library: no callback comes after this
    dialog_.reset();
}

SimDeviceId DialogTest::AddPanel(const std::string& modelFile, const std::function<void(SimDeviceModel&)>& edit) {
    SimDeviceModel model = qzdev::test::LoadModel(modelFile).model;
    // The edit is made before the device joins the bus, so the library meets it already changed.
    if (edit) edit(model);
    return bus().addDevice(model);
}

void DialogTest::StartDialog() {
    // Only the address matters: a non-null instance handle that outlives the dialog.
    static char instance;
    dialog_ = std::make_unique<CZephalChkDlg>(view_, library_, &instance);
    dialog_->OnInitDialog();
    view_.RunPosted();
}

void DialogTest::StartTwoPanels() {
    first_ = AddPanel("zephal-v2.rec");
    second_ = AddPanel("zephal-v1.rec");
    StartDialog();
}

void DialogTest::SendOnly(SimDeviceId panel, const ZephalInputState& input) {
    // A failed assertion returns here, so `sent_` counts only inputs that were really queued and
    // WaitForHandled waits for no others.
    ASSERT_TRUE(bus().queueInput(panel, MakePanelInputReport(input)));
    ++sent_;
}

void DialogTest::WaitForHandled() {
    ASSERT_TRUE(library_.WaitForInputs(sent_)) << "the dialog did not handle the input";
    view_.RunPosted();
}

void DialogTest::Send(SimDeviceId panel, const ZephalInputState& input) {
    SendOnly(panel, input);
    WaitForHandled();
}

void DialogTest::DeliverDeviceEvents() {
    // Taken before the wait, so that only a change handled during this call ends it.
    const int before = library_.unitChanges();
    ASSERT_TRUE(zephalchk::test::DeliverDeviceEvents(
        *dialog_, [&] { return library_.unitChanges() > before; },
        std::chrono::duration_cast<std::chrono::milliseconds>(kPatience)))
        << "no device event came";
    view_.RunPosted();
}

std::vector<std::vector<uint8_t>> DialogTest::Reports(SimDeviceId panel) {
    std::vector<std::vector<uint8_t>> reports;
    for (const auto& report : bus().received(panel)) reports.push_back(Payload(report.bytes));
    return reports;
}

PanelOutputs DialogTest::Shows(SimDeviceId panel) {
    PanelOutputs outputs;
    // Replays every report since the panel was added, in order, so later writes replace earlier
    // ones.
    for (const auto& report : bus().received(panel)) ApplyPanelReport(outputs, report.bytes);
    return outputs;
}

void DialogTest::WaitForReports(SimDeviceId panel, size_t count) {
    ASSERT_TRUE(WaitUntilReceived([&] { return bus().received(panel).size() >= count; }))
        << "the panel received " << bus().received(panel).size() << " reports, not " << count;
}

// Writes a marker LED mask and waits until the panel has received it; the result is its position
// in Reports, or 0 with a test failure.
size_t DialogTest::Fence(SimDeviceId panel, int unitIndex) {
    // The search starts here, so the marker of an earlier fence is not taken for this one.
    const size_t earlier = bus().received(panel).size();
    // The queue may be full of the test's writes: wait for room as the shutdown does.
    EXPECT_EQ(WriteWhenQueueHasRoom([&] { return QZDEV_ZephalSetLEDs(unitIndex, kFenceMask); },
                                    std::chrono::steady_clock::now() + kPatience),
              QZDEV_OK);
    // The LED report (ID 15) that kFenceMask produces, in the five bytes Payload leaves of it; the
    // two must change together.
    const std::vector<uint8_t> marker = {15, 0xFE, 0x0C, 0xE5, 0xA1};
    const auto markerAt = [&]() -> std::optional<size_t> {
        const auto reports = Reports(panel);
        for (size_t i = earlier; i < reports.size(); ++i)
            if (reports[i] == marker) return i;
        return std::nullopt;
    };
    EXPECT_TRUE(WaitUntilReceived([&] { return markerAt().has_value(); })) << "the marker did not arrive";
    return markerAt().value_or(0);
}

ZephalInputState Switches(uint32_t word) {
    ZephalInputState input{};
    input.switches = word;
    return input;
}

// The casts are needed because braces refuse to narrow an int; values must fit 16 bits, as 40000
// would turn into -25536.
ZephalInputState Steps(int crsL, int spd, int hdg, int alt, int vs, int crsR, uint32_t switches) {
    return {static_cast<int16_t>(crsL),
            static_cast<int16_t>(spd),
            static_cast<int16_t>(hdg),
            static_cast<int16_t>(alt),
            static_cast<int16_t>(vs),
            static_cast<int16_t>(crsR),
            switches};
}

// Cuts the padding after a report's own bytes: ID 14 in an 8-byte report leaves 2. A report
// shorter than its ID calls for stays whole, so a comparison shows what came.
std::vector<uint8_t> Payload(const std::vector<uint8_t>& report) {
    if (report.empty()) return report;
    const size_t length = ReportLength(report[0]);
    if (length == 0 || report.size() < length) return report;
    return {report.begin(), report.begin() + static_cast<std::ptrdiff_t>(length)};
}

}  // namespace zephalchk::test
