// The simulate mode without its windows, on the real library: the built-in
// panel model and its copies, the --log-reports lines, the knob steps a
// virtual panel sends, and recorded input played at its times.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "support/test_system.h"
#include "default_panels.h"
#include "knob_steps.h"
#include "platform/hid_bus.h"
#include "platform/program_loop.h"
#include "platform/wake_event.h"
#include "qzdev.h"
#include "simulated_panels.h"
#include "support/scratch_folder.h"
#include "support/sim_fixture.h"
#include "unit_listing.h"

namespace zephalchk::test {
namespace {

using std::chrono::milliseconds;
// An upper limit only: the waits end as soon as their condition holds, so a passing run seldom
// comes near it.
constexpr auto kPatience = std::chrono::seconds(10);

char g_instance;  // non-null: the library's device events are on

// The library on the panels' bus, closed before the panels go.
class SimulateModeTest : public ::testing::Test {
protected:
    // Use() comes before QZDEV_Init so that the library starts on the panels' bus and finds its
    // units there. A null instance, the default, leaves the library's device events off.
    void Start(std::unique_ptr<SimulatedPanels> panels, void* instance = nullptr) {
        ASSERT_TRUE(panels);
        panels_ = std::move(panels);
        panels_->Use();
        ASSERT_EQ(QZDEV_Init(instance), 0);
    }
    // The order matters: the library closes first, then lets go of the bus, and only then are the
    // panels that own it destroyed. A test may also call this itself between cases; the call after
    // the test body then finds no panels, and reset() on an empty pointer does nothing.
    void TearDown() override {
        QZDEV_Close();
        qzdev::platform::UseBus(nullptr);
        panels_.reset();
        lines_.clear();
    }
    // Takes the report lines as they come.
    SimulatedPanels::ReportLog LogLines() {
        // The callback keeps `this`, so the panels holding it must go before the fixture does;
        // TearDown sees to that. The lock lets it be called from a thread other than the test's.
        return [this](std::string line) {
            std::lock_guard lock(linesMutex_);
            lines_.push_back(std::move(line));
            lineCame_.notify_all();
        };
    }
    // The first `count` lines logged (fewer if none come for long).
    std::vector<std::string> ReadLines(size_t count) {
        std::unique_lock lock(linesMutex_);
        // Waiting releases the mutex, so the callback can add lines meanwhile. After a timeout the
        // list may still be short, hence the min() below: the caller's comparison then fails and
        // shows the lines that did come.
        lineCame_.wait_for(lock, kPatience, [&] { return lines_.size() >= count; });
        return std::vector<std::string>(lines_.begin(), lines_.begin() + std::min(count, lines_.size()));
    }

    std::unique_ptr<SimulatedPanels> panels_;
    std::mutex linesMutex_;
    std::condition_variable lineCame_;
    std::vector<std::string> lines_;  // guarded by linesMutex_
};

TEST(DefaultPanels, NumbersAreCountedOnInTheirOwnDigits) {
    struct Case {
        std::string text;
        size_t end;
        int add;
        std::string result;
    };
    // The number counted on is the last one before `end`. In the path, 18 is the position of the
    // slash, so the 4 before it becomes 7 and the 0 of "input0" stays. Leading zeros keep the
    // width (000999 to 001000), a number without them grows (99 to 100), and a text without digits
    // gets "-" and the amount added.
    const Case cases[] = {
        {"ZPH-000456", std::string::npos, 2, "ZPH-000458"},
        {"ZPH-000999", std::string::npos, 1, "ZPH-001000"},
        {"A99", std::string::npos, 1, "A100"},
        {"usb-0000:00:14.0-4/input0", 18, 3, "usb-0000:00:14.0-7/input0"},
        {"panel", std::string::npos, 1, "panel-1"},
        {"", std::string::npos, 2, "-2"},
    };
    for (const Case& c : cases) EXPECT_EQ(AddToLastNumber(c.text, c.end, c.add), c.result) << c.text;
}

TEST_F(SimulateModeTest, BuiltInPanelIsUnitZeroWithTheModelsSerialAndNoRecordedInput) {
    std::string error;
    Start(SimulatedPanels::LoadDefault(1, error));
    ASSERT_EQ(panels_->panels().size(), 1u);
    EXPECT_EQ(panels_->panels()[0].serialNumber, "ZPH-000456");
    const std::vector<qzdev::UnitSummary> units = qzdev::ListUnits();
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].typeCode, 12);
    EXPECT_EQ(units[0].index, 0);
    EXPECT_EQ(units[0].serialNumber, "ZPH-000456");
    EXPECT_EQ(units[0].versionNumber, 0x0200);
    EXPECT_TRUE(units[0].connected);
    // The model's own recorded lines stay out: the panel is worked by hand.
    panels_->StartPlaying();
    // With a wait of zero this holds only if playing is already over, as it is when there is
    // nothing to play.
    EXPECT_TRUE(panels_->WaitUntilPlayed(milliseconds(0)));
    EXPECT_EQ(panels_->bus().inputRead(panels_->panels()[0].id), 0u);
}

TEST_F(SimulateModeTest, BuiltInPanelIsFoundWhateverVendorIdTheLibraryIsTold) {
    // Set before Start, so that it is in place when QZDEV_Init runs, and unset right after so that
    // later tests do not see it.
    qzdev::test::SetVariable("QZDEV_VENDOR_ID", "0x1234");
    std::string error;
    Start(SimulatedPanels::LoadDefault(2, error));
    qzdev::test::UnsetVariable("QZDEV_VENDOR_ID");
    EXPECT_EQ(QZDEV_ZephalGetCount(), 2);
}

TEST_F(SimulateModeTest, NPanelsAreNUnitsWithSerialsAndPathsOfTheirOwn) {
    std::string error;
    Start(SimulatedPanels::LoadDefault(4, error));
    ASSERT_EQ(panels_->panels().size(), 4u);
    EXPECT_EQ(QZDEV_ZephalGetCount(), 4);
    // Sets drop duplicates, so four entries in each prove that no two units share a serial number
    // or a path.
    std::set<std::string> serials, paths;
    for (const qzdev::UnitSummary& unit : qzdev::ListUnits()) {
        EXPECT_EQ(unit.typeCode, 12);
        serials.insert(unit.serialNumber);
        paths.insert(unit.devicePath);
    }
    EXPECT_EQ(serials, (std::set<std::string>{"ZPH-000456", "ZPH-000457", "ZPH-000458", "ZPH-000459"}));
    EXPECT_EQ(paths.size(), 4u);
    // The second panel is one step on from the model, and the number that moves is the one before
    // the slash, not the one after "input".
    EXPECT_NE(panels_->bus().pathOf(panels_->panels()[1].id).find("usb-0000:00:14.0-5/input0"), std::string::npos);
}

TEST_F(SimulateModeTest, LoggedReportsAreTheToolsOutLinesOnePerReport) {
    struct Case {
        const char* model;  // empty: the built-in one
        std::vector<std::string> lines;
    };
    // Both models get the same calls and the same leading bytes: 0x80000001 goes out highest byte
    // first as 80 00 00 01, and brightness 31 as 0f. The built-in model's output reports are
    // filled up with dd to eight bytes, while the other's feature reports end with their data.
    const Case cases[] = {
        {"",
         {"out 12 0 output 03 06 db 4f dd dd dd dd", "out 12 0 output 0f 80 00 00 01 dd dd dd",
          "out 12 0 output 0e 0f dd dd dd dd dd dd"}},
        {"zephal-v1.rec",
         {"out 12 0 feature 03 06 db 4f", "out 12 0 feature 0f 80 00 00 01", "out 12 0 feature 0e 0f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        std::string error;
        Start(*c.model ? SimulatedPanels::Load({std::string(QZDEV_MODEL_DIR) + "/" + c.model}, error)
                       : SimulatedPanels::LoadDefault(1, error));
        panels_->LogReports(LogLines());
        EXPECT_EQ(QZDEV_ZephalSetCrsLText(0, "12.3"), 0);
        EXPECT_EQ(QZDEV_ZephalSetLEDs(0, 0x80000001u), 0);
        EXPECT_EQ(QZDEV_ZephalSetBrightness(0, 31), 0);
        EXPECT_EQ(ReadLines(3), c.lines);
        // Closes the library and empties the log, so that the next case starts anew and its
        // ReadLines does not return this case's lines.
        TearDown();
    }
}

TEST(KnobSteps, TurnsAreSplitIntoWhatOneReportCarries) {
    struct Case {
        int steps;
        std::vector<int> reports;
    };
    // One report carries -8 to 7 steps, the range of a signed four-bit number. That is why 8 takes
    // two reports but -8 only one. Full reports go first and the rest last, 20 as 7, 7 and 6; no
    // steps make no report.
    const Case cases[] = {{0, {}},     {1, {1}},   {-1, {-1}},     {7, {7}},
                          {8, {7, 1}}, {-8, {-8}}, {-9, {-8, -1}}, {20, {7, 7, 6}}};
    for (const Case& c : cases) EXPECT_EQ(ReportSteps(c.steps), c.reports) << c.steps;
}

TEST(KnobSteps, WheelNotchesAreDetentsAndPartsOfOneAddUpInOneDirection) {
    // One object serves all the calls because the part left over is carried between them: 60 + 40
    // + 20 reaches the 120 of a full notch only at the third.
    WheelSteps wheel;
    EXPECT_EQ(wheel.Take(120), 1);
    EXPECT_EQ(wheel.Take(-360), -3);
    EXPECT_EQ(wheel.Take(60), 0);
    EXPECT_EQ(wheel.Take(40), 0);
    EXPECT_EQ(wheel.Take(20), 1);
    // Half a notch up, then a whole one down: one detent down, not half.
    EXPECT_EQ(wheel.Take(60), 0);
    // Simply adding up would leave 60 - 120 = -60 and no detent. Turning the other way drops the
    // 60 first, so the whole -120 counts.
    EXPECT_EQ(wheel.Take(-120), -1);
    EXPECT_EQ(wheel.Take(0), 0);
}

// Records and device events the library delivers, in order.
struct Delivered {
    std::mutex mutex;
    std::vector<std::string> events;
    void Add(std::string event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
    }
    size_t Count(const std::string& prefix) {
        std::lock_guard lock(mutex);
        size_t n = 0;
        // rfind with position 0 can match only at the start, so this adds 1 for an event that
        // begins with the prefix and 0 otherwise.
        for (const std::string& event : events) n += event.rfind(prefix, 0) == 0;
        return n;
    }
};
// The library's callbacks take no argument of the caller's own, so they reach the running test's
// list through this pointer. It must be set before they are registered.
Delivered* g_delivered = nullptr;

int OnInput(int type, uint16_t index, const void* record) {
    const auto* input = static_cast<const ZephalInputState*>(record);
    char text[96];
    std::snprintf(text, sizeof text, "input %d %u crsL=%d hdg=%d spd=%d alt=%d crsR=%d switches=%u", type, index,
                  input->crsLDelta, input->hdgDelta, input->spdDelta, input->altDelta, input->crsRDelta,
                  input->switches);
    g_delivered->Add(text);
    return 0;
}

int OnChange(int type, uint16_t index, int event) {
    g_delivered->Add("change " + std::to_string(type) + " " + std::to_string(index) +
                     (event == QZDEV_EVENT_ARRIVED ? " arrived" : " removed"));
    return 0;
}

// The vendor id is the one the tests' library looks for, written as four hex digits. The timed
// lines are appended as they are and must bring their own line ends.
std::string PanelRecording(const std::string& timedLines) {
    char vendor[8];
    std::snprintf(vendor, sizeof vendor, "%04x", qzdev::test::TestVendorId());
    return "N: panel\nI: 3 " + std::string(vendor) + " 0064\n" +
           "R: 18 06 00 ff 09 01 a1 01 85 01 75 08 95 07 09 01 81 02 c0\n" + timedLines;
}

TEST_F(SimulateModeTest, RecordedInputPullAndPlugArePlayedInTheirOrder) {
    Delivered delivered;
    g_delivered = &delivered;
    const qzdev::test::ScratchFolder scratch;
    // The pull and plug stand before the input lines, yet the times decide: input at 0, pull at
    // 0.1, plug at 0.2, input at 0.3. In the step bytes each hex digit is a signed number, so f
    // gives -1, 8 gives -8 and e gives -2; the closing 01 02 gives 1 * 256 + 2 = 258 switches.
    const std::string file = scratch.Write("played.rec", PanelRecording("# qzdev: unplug 0.1\n"
                                                                        "# qzdev: plug 0.2\n"
                                                                        "E: 0.000000 8 01 1f 80 7e 00 00 01 02\n"
                                                                        "E: 0.300000 8 01 00 00 00 00 00 00 03\n"));
    std::string error;
    Start(SimulatedPanels::Load({file}, error), &g_instance);
    QZDEV_SetInputCallback(OnInput);
    // Both callbacks are in place before playing starts, as the first input is due at time 0.
    QZDEV_SetDeviceChangeCallback(OnChange);
    panels_->StartPlaying();
    // The controlling thread's loop: device events restart the unit.
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    const qzdev::platform::WakeEvent idle;
    // Nothing sets `idle`, so each wait ends within about 20 ms and the count is looked at again.
    // The second input can come only once the unit is back after the plug, so waiting for it
    // covers both changes too.
    while (delivered.Count("input") < 2 && std::chrono::steady_clock::now() < giveUp)
        qzdev::platform::WaitDeliveringEvents(idle, milliseconds(20));
    EXPECT_TRUE(panels_->WaitUntilPlayed(kPatience));
    g_delivered = nullptr;
    EXPECT_EQ(delivered.events, (std::vector<std::string>{
                                    "input 12 0 crsL=1 hdg=-1 spd=-8 alt=7 crsR=-2 switches=258",
                                    "change 12 0 removed",
                                    "change 12 0 arrived",
                                    "input 12 0 crsL=0 hdg=0 spd=0 alt=0 crsR=0 switches=3",
                                }));
}

TEST_F(SimulateModeTest, DevicePluggedInLaterIsAbsentAtStartAndPlayingStopsAtOnce) {
    const qzdev::test::ScratchFolder scratch;
    // The first plug or pull line decides whether a device is there at the start: a plug means it
    // is still absent, while the pull in the test above means it is present.
    const std::string file = scratch.Write("late.rec", PanelRecording("# qzdev: plug 3600\n"));
    std::string error;
    Start(SimulatedPanels::Load({file}, error));
    EXPECT_EQ(QZDEV_ZephalGetCount(), 0);
    panels_->StartPlaying();
    // The player waits an hour for the plug; stopping does not.
    panels_->StopPlaying();
    // Stopping early does not count as having played to the end, and the plug that was never
    // reached leaves the panel absent.
    EXPECT_FALSE(panels_->WaitUntilPlayed(milliseconds(0)));
    EXPECT_FALSE(panels_->Present(panels_->panels()[0].id));
}

}  // namespace
}  // namespace zephalchk::test
