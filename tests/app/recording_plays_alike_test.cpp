// One recording with pulls and plugs of two panels, played by every program
// that plays recordings: `qzdev replay`, `qzdev monitor --simulate`, any
// client under QZDEV_SIMULATE (here `qzdev monitor` on the library's own
// bus) and the panel check's simulate mode. Each must deliver the same input
// and change lines in the same order.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid_bus.h"
#include "platform/program_loop.h"
#include "platform/wake_event.h"
#include "qzdev.h"
#include "record_layout.h"
#include "simulated_panels.h"
#include "support/scratch_folder.h"
#include "support/tool_output.h"

namespace zephalchk::test {
namespace {

constexpr auto kPatience = std::chrono::seconds(30);

// Panel 0 is there from the start and is pulled and plugged in again;
// panel 1 arrives late. The last two reports tie in time.
const char* const kRecording =
    "D: 0\n"
    "R: 18 06 00 ff 09 01 a1 01 85 01 75 08 95 07 09 01 81 02 c0\n"
    "N: first panel\n"
    "P: usb-1/input0\n"
    "I: 3 ffff 0064\n"
    "D: 1\n"
    "R: 18 06 00 ff 09 01 a1 01 85 01 75 08 95 07 09 01 81 02 c0\n"
    "N: second panel\n"
    "P: usb-2/input0\n"
    "I: 3 ffff 0064\n"
    "# qzdev: plug 0.300000\n"
    "E: 0.500000 8 01 00 00 00 00 00 00 07\n"
    "E: 0.700000 8 01 00 00 00 00 00 00 08\n"
    "D: 0\n"
    "E: 0.000000 8 01 10 00 00 00 00 00 01\n"
    "# qzdev: unplug 0.200000\n"
    "# qzdev: plug 0.400000\n"
    "E: 0.600000 8 01 00 00 00 00 00 00 03\n"
    "E: 0.700000 8 01 00 00 00 00 00 00 04\n";
constexpr size_t kInputs = 5;

std::string Input(int index, int crsL, int switches) {
    return "input 12 " + std::to_string(index) + " crsLDelta=" + std::to_string(crsL) +
           " spdDelta=0 hdgDelta=0 altDelta=0 vsDelta=0 crsRDelta=0 switches=" + std::to_string(switches);
}

const std::vector<std::string> kExpected = {
    Input(0, 1, 1), "change 12 0 removed", "change 12 1 arrived", "change 12 0 arrived",
    Input(1, 0, 7), Input(0, 0, 3),        Input(1, 0, 8),        Input(0, 0, 4),
};

// The input and change lines a tool command prints.
std::vector<std::string> ToolLines(const std::string& args, const std::string& environment = "") {
    const qzdev::test::ToolRun run = qzdev::test::Tool(args, false, environment);
    EXPECT_EQ(run.status, 0) << args << "\n" << run.out;
    return qzdev::test::SessionLines(run.out);
}

// What the panel check's simulate mode delivers, in the tool's words.
struct Delivered {
    std::mutex mutex;
    std::vector<std::string> lines;
    size_t inputs = 0;
};
Delivered g_delivered;

int OnInput(int type, uint16_t index, const void* record) {
    std::lock_guard lock(g_delivered.mutex);
    g_delivered.lines.push_back("input " + std::to_string(type) + " " + std::to_string(index) + " " +
                                qzdev::FormatRecord(*qzdev::RecordLayoutForType(type), record));
    ++g_delivered.inputs;
    return 0;
}

int OnChange(int type, uint16_t index, int event) {
    std::lock_guard lock(g_delivered.mutex);
    g_delivered.lines.push_back("change " + std::to_string(type) + " " + std::to_string(index) +
                                (event == QZDEV_EVENT_ARRIVED ? " arrived" : " removed"));
    return 0;
}

std::vector<std::string> SimulateModeLines(const std::string& file) {
    std::string error;
    std::unique_ptr<SimulatedPanels> panels = SimulatedPanels::Load({file}, error);
    EXPECT_TRUE(panels) << error;
    if (!panels) return {};
    panels->Use();
    EXPECT_EQ(QZDEV_Init(qzdev::platform::ProgramInstance()), 0);
    QZDEV_SetInputCallback(OnInput);
    QZDEV_SetDeviceChangeCallback(OnChange);
    panels->StartPlaying();
    // The program's own loop delivers the device events, the system's way.
    const qzdev::platform::WakeEvent idle;
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        {
            std::lock_guard lock(g_delivered.mutex);
            if (g_delivered.inputs >= kInputs) break;
        }
        if (std::chrono::steady_clock::now() > giveUp) break;
        qzdev::platform::WaitDeliveringEvents(idle, std::chrono::milliseconds(20));
    }
    QZDEV_Close();
    panels->StopPlaying();
    qzdev::platform::UseBus(nullptr);
    std::lock_guard lock(g_delivered.mutex);
    return g_delivered.lines;
}

TEST(RecordingPlaysAlike, ReplayMonitorSimulateSettingAndSimulateModeDeliverTheSameLines) {
    const qzdev::test::ScratchFolder scratch;
    const std::string file = scratch.Write("plays-alike.rec", kRecording);
    const std::string count = " --count " + std::to_string(kInputs) + " --timeout 30";
    EXPECT_EQ(ToolLines("replay " + file), kExpected) << "qzdev replay";
    EXPECT_EQ(ToolLines("monitor --simulate " + file + count), kExpected) << "qzdev monitor --simulate";
    EXPECT_EQ(ToolLines("monitor" + count, "QZDEV_SIMULATE=" + file), kExpected) << "QZDEV_SIMULATE";
    EXPECT_EQ(SimulateModeLines(file), kExpected) << "simulate mode";
}

}  // namespace
}  // namespace zephalchk::test
