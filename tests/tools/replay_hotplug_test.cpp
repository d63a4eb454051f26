// The tool's replay of recordings that pull and plug their devices, and of
// several devices at once: input and change lines come in time order, equal
// times by file, then by line, the same in every run.
#include <gtest/gtest.h>

#include <string>

#include "support/scratch_folder.h"
#include "support/tool_output.h"

namespace {

using qzdev::test::ScratchFolder;

// The output of replaying the files (a word list).
std::string ReplayFiles(const std::string& files, int& status) {
    // Standard error is folded in, so a failed comparison that prints the output shows the tool's
    // messages too.
    const qzdev::test::ToolRun run = qzdev::test::Tool("replay " + files, true);
    status = run.status;
    return run.out;
}

std::string ReplayOutput(const std::string& recording, int& status) {
    // The folder has to last through the replay; the return expression finishes before scratch is
    // destroyed.
    const ScratchFolder scratch;
    return ReplayFiles(scratch.Write("replay-hotplug.rec", recording), status);
}

// The input and change lines that contain `part`.
std::string LinesWith(const std::string& text, const std::string& part) {
    std::string lines;
    for (const std::string& line : qzdev::test::SessionLines(text))
        if (line.find(part) != std::string::npos) lines += line + "\n";
    return lines;
}

// The line expected for a report whose bytes are all zero between the ID 01 and the last one,
// which shows up as switches: "01 00 00 00 00 00 00 07" from the second panel is Input(1, 7).
std::string Input(int index, int switches) {
    return "input 12 " + std::to_string(index) +
           " crsLDelta=0 spdDelta=0 hdgDelta=0 altDelta=0 vsDelta=0 crsRDelta=0 switches=" + std::to_string(switches) +
           "\n";
}

TEST(ToolReplay, PullsAndPlugsPrintChangeLinesInTimeOrder) {
    const std::string panel =
        "R: 18 06 00 ff 09 01 a1 01 85 01 75 08 95 07 09 01 81 02 c0\n"
        "N: panel\n"
        "I: 3 ffff 0064\n";
    // Starts at -1, the value that stands for a tool that did not exit, so it cannot pass for
    // success.
    int status = -1;
    // Device 1 is written first and device 0 comes back later in the file, so file order differs
    // from time order. By time: input 1 at 0.0, device 0 removed at 0.1 and back at 0.2, device 1
    // arrived at 0.25, input 7 at 0.3, input 3 at 0.4. The report at 0.15 falls between unplug and
    // plug and prints nothing.
    const std::string out = ReplayOutput("D: 0\n" + panel +
                                             "P: usb-1/input0\n"
                                             "D: 1\n" +
                                             panel +
                                             "P: usb-2/input0\n"
                                             "# qzdev: plug 0.250000\n"  // absent at the start
                                             "E: 0.300000 8 01 00 00 00 00 00 00 07\n"
                                             "D: 0\n"
                                             "E: 0.000000 8 01 00 00 00 00 00 00 01\n"
                                             "# qzdev: unplug 0.100000\n"
                                             "E: 0.150000 8 01 00 00 00 00 00 00 02\n"  // nobody plugged in: lost
                                             "# qzdev: plug 0.200000\n"
                                             "E: 0.400000 8 01 00 00 00 00 00 00 03\n",
                                         status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(LinesWith(out, ""), Input(0, 1) + "change 12 0 removed\n" + "change 12 0 arrived\n" +
                                      "change 12 1 arrived\n" + Input(1, 7) + Input(0, 3))
        << out;
    // The blanks around the numbers keep the match to the whole unit index. Each panel's own lines
    // must be in order as well as the merged ones.
    EXPECT_EQ(LinesWith(out, " 12 0 "), Input(0, 1) + "change 12 0 removed\n" + "change 12 0 arrived\n" + Input(0, 3));
    EXPECT_EQ(LinesWith(out, " 12 1 "), "change 12 1 arrived\n" + Input(1, 7));
    EXPECT_EQ(LinesWith(out, "change "), "change 12 0 removed\nchange 12 0 arrived\nchange 12 1 arrived\n");
    // A device whose first event is a plug must not be listed as a unit from the beginning.
    EXPECT_EQ(out.find("unit 12 1"), std::string::npos) << "the second panel is not there at the start\n" << out;
}

TEST(ToolReplay, SeveralDevicesComeOutInTimeOrderTiesByFileThenLineInEveryRun) {
    const std::string panel =
        "R: 18 06 00 ff 09 01 a1 01 85 01 75 08 95 07 09 01 81 02 c0\n"
        "N: panel\n"
        "I: 3 ffff 0064\n";
    // The second file's first line comes before the first file's, the rest
    // tie; in the first file two devices tie with each other.
    const ScratchFolder scratch;
    // Its devices become units 0 and 1, and the second file's device becomes unit 2. The four
    // reports at 0.1 switch between the devices, so grouping ties by device would give another
    // order than grouping them by line.
    const std::string first = scratch.Write("replay-first.rec", "D: 0\n" + panel +
                                                                    "P: usb-1/input0\n"
                                                                    "D: 1\n" +
                                                                    panel +
                                                                    "P: usb-2/input0\n"
                                                                    "E: 0.100000 8 01 00 00 00 00 00 00 02\n"
                                                                    "D: 0\n"
                                                                    "E: 0.100000 8 01 00 00 00 00 00 00 01\n"
                                                                    "E: 0.100000 8 01 00 00 00 00 00 00 03\n"
                                                                    "D: 1\n"
                                                                    "E: 0.100000 8 01 00 00 00 00 00 00 04\n");
    const std::string second = scratch.Write("replay-second.rec", panel +
                                                                      "P: usb-3/input0\n"
                                                                      "E: 0.000000 8 01 00 00 00 00 00 00 05\n"
                                                                      "E: 0.100000 8 01 00 00 00 00 00 00 06\n");
    // Report 5 leads, being at 0.0. At 0.1 the first file's lines come as written, 2, 1, 3, 4, and
    // then the second file's 6.
    const std::string expected = Input(2, 5) + Input(1, 2) + Input(0, 1) + Input(0, 3) + Input(1, 4) + Input(2, 6);
    // An order that hung on the timing of threads could come out right once by chance, so the same
    // replay is repeated; the first run that differs ends the test.
    for (int run = 0; run < 10; ++run) {
        int status = -1;
        const std::string out = ReplayFiles(first + " " + second, status);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(LinesWith(out, ""), expected) << "run " << run << "\n" << out;
    }
}

}  // namespace
