// The qzdev tool run as a user runs it: commands, output lines, exit statuses.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "support/program_run.h"
#include "support/scratch_folder.h"
#include "support/tool_output.h"
#include "tools/system_names.h"

namespace {

using qzdev::test::ProgramCall;
using qzdev::test::RunningProgram;
using qzdev::test::ScratchFolder;
using qzdev::test::Tool;
using qzdev::test::ToolRun;

// The order of these three definitions matters: kV1 and kV2 are built from kModels at start-up,
// and variables of one file are set up in the order they are written.
const std::string kModels = QZDEV_MODEL_DIR;
// Option and file together, ready to be joined into a command line before or after other words.
// Tests that need the bare path build it from kModels instead.
const std::string kV1 = "--simulate " + kModels + "/zephal-v1.rec";
const std::string kV2 = "--simulate " + kModels + "/zephal-v2.rec";

// Both recordings hold a type 12 panel, so they share the type and differ in index: the one named
// first gets 0, the second gets 1.
TEST(Tool, ListPrintsOneLinePerUnitInTableOrder) {
    const ToolRun run = Tool("list " + kV1 + " " + kV2);
    EXPECT_EQ(run.status, 0);
    std::istringstream lines(run.out);
    std::string first, second, rest;
    std::getline(lines, first);
    std::getline(lines, second);
    // The third read has to fail: two devices give two lines, with no heading before them and no
    // closing line after.
    EXPECT_FALSE(std::getline(lines, rest));
    // rfind with start 0 can match only at the very beginning, so a result of 0 means "starts
    // with". What follows SIM: is left open.
    EXPECT_EQ(first.rfind("unit 12 0 path=SIM:", 0), 0u) << first;
    EXPECT_NE(first.find(" version=1.16 serial=ZPH-000123 connected=1"), std::string::npos) << first;
    EXPECT_EQ(second.rfind("unit 12 1 path=SIM:", 0), 0u) << second;
    // The blank after 2.00 is part of the search, so a longer number that merely begins with 2.00
    // would not pass.
    EXPECT_NE(second.find(" version=2.00 "), std::string::npos) << second;
}

TEST(Tool, UsageErrorsAndBadFilesExitTwoWithAMessage) {
    struct Case {
        std::string args;
        std::string message;
    };
    const ScratchFolder scratch;
    // Three readable lines, then one of an unknown kind. The error has to name that fourth line,
    // hence the ":4:" looked for below.
    const std::string bad = scratch.Write("bad.rec", "N: panel\nI: 3 ffff 0064\nR: 2 05 01\nX: what\n");
    // Several values lie just outside their range, where a wrong comparison or an overflow would
    // show: 18446744073709551616 is one past the largest 64-bit number, 65536 one past 65535, 16
    // one past 15 and 0x100000000 one past 0xFFFFFFFF. "0102" is two bytes where display 1 takes
    // three.
    const Case cases[] = {
        {"frobnicate", "unknown command 'frobnicate'"},
        {"list --bogus", "unknown argument '--bogus'"},
        {"list --simulate", "--simulate needs a recording file"},
        {"list --simulate /nonexistent/panel.rec", "/nonexistent/panel.rec"},
        {"list --simulate " + bad, bad + ":4:"},
        {"monitor --count 0", "--count needs a whole number from 1 to 18446744073709551615"},
        {"monitor --count=18446744073709551616", "--count needs a whole number from 1 to 18446744073709551615"},
        {"monitor --timeout soon", "--timeout needs a number of seconds from 0 to 999999999"},
        {"list --simulate=", "--simulate needs a recording file"},
        {"caps --collection=65536", "--collection needs a whole number from 0 to 65535, not '65536'"},
        {"panel 99999999999 count", "the panel index needs a number from 0 to 2147483647, not '99999999999'"},
        {"panel 0 brightness 16", "brightness needs a level from 0 to 15"},
        {"panel 0 leds 0x100000000", "leds needs a mask from 0 to 0xFFFFFFFF"},
        {"panel 0 segs 1 0102", "display 1 takes exactly 3 segment bytes"},
        {"panel 0 segs 1 01,02,zz", "segment bytes: 'z' is not a hex digit"},
        {"replay", "no recording file given"},
        {"", "Usage: qzdev"},
        {"list --simulate " + scratch.path().string(), scratch.path().string() + ": is a directory, not a file"},
        {"caps /", "qzdev caps: /: is a directory, not a file"},
    };
    for (const Case& c : cases) {
        // The true joins standard error to the output, as the messages are looked for in run.out.
        const ToolRun run = Tool(c.args, true);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.args << "\n" << run.out;
    }
    // A file without end, where the system has one.
    const std::string endless = qzdev::test::kSystemNames.endlessFile;
    if (!endless.empty()) {
        // A tool that read the whole file before judging it would never return from this one. It
        // has to give up at its limit, and does so with status 2 like the other files it cannot
        // use.
        const ToolRun run = Tool("replay " + endless, true);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.out.find(endless + ": larger than 64 MiB, the limit for a recording"), std::string::npos)
            << run.out;
    }
}

// A serial number or path from a device reaches the terminal with its
// control bytes escaped, never raw.
TEST(Tool, ListEscapesControlBytesOfSerialsAndPaths) {
    // The test starts from a working model and swaps two of its lines, so everything else about
    // the device stays as the tool expects it.
    std::ifstream model(kModels + "/zephal-v1.rec");
    std::stringstream text;
    text << model.rdbuf();
    std::string recording = text.str();
    const size_t serial = recording.find("# qzdev: serial ");
    // Stops here if the line is missing: replace() with npos as its position would throw.
    ASSERT_NE(serial, std::string::npos);
    // The length runs up to the newline but leaves it out, so the next line stays separate. In the
    // new text each hex escape ends by itself, since neither ']' nor 'Z' is a hex digit.
    recording.replace(serial, recording.find('\n', serial) - serial, "# qzdev: serial A\x1b]0;owned\x07Z");
    const size_t physical = recording.find("\nP: ");
    ASSERT_NE(physical, std::string::npos);
    // The match begins with the newline before "P:", so the search for the line's end starts one
    // further on; from the same place it would find that first newline again and give length 0.
    // The replacement puts the leading newline back.
    recording.replace(physical, recording.find('\n', physical + 1) - physical, "\nP: usb-1/\x1b[2J");
    const ScratchFolder scratch;
    const ToolRun run = Tool("list --simulate " + scratch.Write("escape.rec", recording));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" serial=A\\x1b]0;owned\\x07Z "), std::string::npos) << run.out;
    // The path is listed in upper case, yet the escape is expected as \x1b with small letters: the
    // bytes are escaped after the change of case, not before.
    EXPECT_NE(run.out.find("USB-1/\\x1b[2J"), std::string::npos) << run.out;
}

TEST(Tool, SimulateSettingWithAnEntryThatCannotBeUsedExitsTwoNamingIt) {
    struct Case {
        std::string setting;
        std::string command;
        std::string message;
    };
    const std::string good = kModels + "/zephal-v1.rec";
    const ScratchFolder scratch;
    const std::string bad = scratch.Write("bad-setting.rec", "N: panel\nI: 3 ffff 0064\nR: 2 05 01\nX: what\n");
    // A colon separates the entries, and an empty one still counts. A trailing colon after one
    // file makes two entries, the second empty; a double colon between two files makes three, with
    // the second empty. The number in the message therefore points at the place in the setting.
    const Case cases[] = {
        {"/nonexistent/panel.rec", "list", "QZDEV_SIMULATE: entry 1 of 1, /nonexistent/panel.rec"},
        {good + ":" + bad, "list", "QZDEV_SIMULATE: entry 2 of 2, " + bad + ":4:"},
        {good + ":", "list", "QZDEV_SIMULATE: entry 2 of 2 is empty"},
        {":" + good, "monitor --timeout 0", "QZDEV_SIMULATE: entry 1 of 2 is empty"},
        {good + "::" + good, "panel 0 leds 1", "QZDEV_SIMULATE: entry 2 of 3 is empty"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Tool(c.command, true, "QZDEV_SIMULATE='" + c.setting + "'");
        EXPECT_EQ(run.status, 2) << c.setting;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.setting << "\n" << run.out;
        // One unusable entry stops the whole command, even when the other entries are good: no
        // unit line may appear for them.
        EXPECT_EQ(run.out.find("unit "), std::string::npos) << "the command does not run\n" << run.out;
    }
    // Every entry usable: the devices of all of them.
    const ToolRun both = Tool("list", true, "QZDEV_SIMULATE='" + good + ":" + kModels + "/zephal-v2.rec'");
    EXPECT_EQ(both.status, 0) << both.out;
    // Index 1 of type 12 shows that the second entry was opened next to the first, which takes
    // index 0.
    EXPECT_NE(both.out.find("unit 12 1 "), std::string::npos) << both.out;
}

// Each of the two devices fails to match for one reason only, so each note can be checked alone.
// The wording has to be the same for files named on the command line and for those named by
// QZDEV_SIMULATE.
TEST(Tool, DevicesThatMatchNoProductRowAreNamedWithWhatWouldMakeThemMatch) {
    const ScratchFolder scratch;
    // The product, 0064, is one the table knows; just the vendor, 06a3, differs from the 1234 set
    // for these runs. The single report is there for the replay at the end.
    const std::string foreign = scratch.Write("foreign.rec",
                                              "N: real panel\n"
                                              "I: 3 06a3 0064\n"
                                              "R: 18 06 00 ff 09 01 a1 01 85 01 75 08 95 07 09 01 81 02 c0\n"
                                              "E: 0.000000 8 01 00 00 00 00 00 00 09\n");
    // The reverse case: the vendor is the one in force, but product 0999 belongs to no device
    // type.
    const std::string unknown = scratch.Write("unknown.rec", "N: stranger\nI: 3 1234 0999\nR: 2 05 01\n");
    const std::string vendorNote =
        foreign +
        ": device 'real panel' (vendor 06a3, product 0064) matches no product "
        "table row: the vendor ID in force is 1234; QZDEV_VENDOR_ID=06a3 would make it match";
    const std::string productNote =
        unknown +
        ": device 'stranger' (vendor 1234, product 0999) matches no product table row: product 0999 is "
        "none of the library's device types";
    struct Case {
        std::string command;
        std::string environment;
    };
    const std::string both = "QZDEV_SIMULATE=" + foreign + ":" + unknown;
    // The first three cases name the recordings as arguments and need no further setting; the last
    // two rely on the environment alone.
    const Case cases[] = {
        {"list --simulate " + foreign + " --simulate " + unknown, ""},
        {"monitor --timeout 0 --simulate " + foreign + " --simulate " + unknown, ""},
        {"replay " + foreign + " " + unknown, ""},
        {"list", both},
        {"monitor --timeout 0", both},
    };
    for (const Case& c : cases) {
        // The settings stand in one string with a blank between them, so the vendor ID holds for
        // each case whether or not a second setting follows.
        const ToolRun run = Tool(c.command, true, "QZDEV_VENDOR_ID=1234 " + c.environment);
        // A device that matches nothing earns a note and is no failure, so the status stays 0.
        EXPECT_EQ(run.status, 0) << c.command;
        EXPECT_NE(run.out.find(vendorNote), std::string::npos) << c.command << "\n" << run.out;
        EXPECT_NE(run.out.find(productNote), std::string::npos) << c.command << "\n" << run.out;
    }
    // Told the recording's vendor ID, the library makes a unit of it.
    const ToolRun matched = Tool("replay " + foreign, true, "QZDEV_VENDOR_ID=06a3");
    EXPECT_EQ(matched.out.find("matches no product"), std::string::npos) << matched.out;
    // An input line can be printed only for a unit, so it proves that the match was made and the
    // recorded report decoded.
    EXPECT_NE(matched.out.find("input 12 0 "), std::string::npos) << matched.out;
}

// Three reasons for not being a unit are covered: a foreign vendor, a product in no table row, and
// a type whose slots are all taken.
TEST(Tool, ListAllNamesEveryInterfaceThatIsNoUnitAndWhy) {
    const std::string descriptor = "R: 23 06 00 ff 09 01 a1 01 85 01 15 00 26 ff 00 75 08 95 04 09 02 81 02 c0\n";
    const ScratchFolder scratch;
    // Vendor 1209 with a known product, then below the expected vendor with an unknown product:
    // each file is wrong in one respect only.
    const std::string foreign = scratch.Write("other-vendor.rec", "N: other\nI: 3 1209 0064\n" + descriptor);
    const std::string unknown = scratch.Write("other-product.rec", "N: odd\nI: 3 ffff 0099\n" + descriptor);
    // Type 6 has 4 slots: the fifth copy finds none.
    std::string args = "list --all " + kV1 + " --simulate " + foreign + " --simulate " + unknown;
    // The copies take indexes 0 to 3, which is why "unit 6 3" is expected below, and the fifth is
    // reported as having no free slot.
    for (int copy = 0; copy < 5; ++copy) args += " --simulate " + kModels + "/type06.rec";
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 0);
    const std::string expected[] = {
        "unit 12 0 path=SIM:",
        "unit 6 3 path=SIM:",
        "other path=sim:0003:1209:0064:other:0 node=- vendor=0x1209 product=0x0064: vendor 0x1209 is not the "
        "maker's (QZDEV_VENDOR_ID=0xFFFF)\n",
        "other path=sim:0003:ffff:0099:odd:0 node=- vendor=0xFFFF product=0x0099: product 0x0099 is in no product "
        "table row\n",
        "vendor=0xFFFF product=0x0060: type 6 has no free slot\n",
    };
    for (const std::string& line : expected)
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    // The units themselves are listed once, as plain list lists them.
    EXPECT_EQ(run.out.find("other path=sim:0003:ffff:0064"), std::string::npos) << run.out;
    // The same command without --all: the first 5 characters are "list ", and position 11 is just
    // past "list --all ". Plain list has to leave the other interfaces out.
    EXPECT_EQ(Tool(args.substr(0, 5) + args.substr(11)).out.find("other "), std::string::npos);
}

TEST(Tool, CapsReadsTheDescriptorFromAPresentDevice) {
    const std::string model = kModels + "/type06.rec";
    const std::string simulate = "QZDEV_SIMULATE=" + model;
    // The listing made straight from the file is the yardstick for the one made through the
    // device.
    const ToolRun fromFile = Tool("caps " + model);
    ASSERT_EQ(fromFile.status, 0);
    // The path as list prints it (upper case) names the simulated device.
    const ToolRun listed = Tool("list", false, simulate);
    // Skips the 5 characters of "path=", so that the path runs from there to the next blank.
    const size_t from = listed.out.find("path=") + 5;
    const std::string path = listed.out.substr(from, listed.out.find(' ', from) - from);
    // The quotes keep the path a single argument whatever characters it holds.
    const ToolRun fromDevice = Tool("caps '" + path + "'", true, simulate);
    EXPECT_EQ(fromDevice.status, 0) << fromDevice.out;
    // Standard error is joined in for the device run, so equality also means that this route adds
    // no message of its own.
    EXPECT_EQ(fromDevice.out, fromFile.out);
}

// A device whose system gives no report descriptor (Windows; here a simulated
// mouse that withholds it, as Windows does): caps prints the capabilities the
// system reports, which are the descriptor's less the field positions and the
// buttons' sizes and ranges, and says so.
TEST(Tool, CapsOfADeviceWithoutADescriptorAreThoseTheSystemReport) {
    const std::string given = std::string(QZDEV_TEST_DATA_DIR) + "/recordings/mouse-3-button.hid";
    std::ifstream file(given, std::ios::binary);
    const std::string mouse{std::istreambuf_iterator<char>(file), {}};
    // The fault line belongs to the device's header: after its R: line.
    const ScratchFolder scratch;
    // Puts a fault line into a copy of the mouse recording. The inner find, plus 1, is the start
    // of the R: line; the next newline, plus 1, is the start of the line after it. The fault's
    // name is part of the file name, so two faults give two files.
    const auto simulateWith = [&](const std::string& fault) {
        std::string text = mouse;
        text.insert(text.find('\n', text.find("\nR: ") + 1) + 1, "# qzdev: fault " + fault + "\n");
        return "QZDEV_SIMULATE=" + scratch.Write("caps-" + fault + ".rec", text);
    };
    const std::string simulate = simulateWith("descriptor-withheld");
    // The mouse is no unit, so plain list would not show it; its path comes from the "other" line
    // that --all adds.
    const ToolRun listed = Tool("list --all", false, simulate);
    size_t from = listed.out.find("other path=");
    ASSERT_NE(from, std::string::npos) << listed.out;
    // The length of "other path=", which leaves the start of the path itself.
    from += 11;
    const std::string path = listed.out.substr(from, listed.out.find(' ', from) - from);
    const std::string note =
        "Not known without a report descriptor (the system gives none): where each field lies in its report, the "
        "buttons' sizes and logical ranges, and which of the device's top-level collections this is";

    // The expected text is not written out but derived: take the listing the descriptor gives,
    // then remove whatever the system cannot tell. Any other difference between the two routes
    // makes the comparison fail.
    std::string listing = Tool("caps " + given).out;
    const std::string heading = "Top-level collection 0 of 1";
    ASSERT_EQ(listing.rfind(heading, 0), 0u) << listing;
    // The number of the collection and their count are among the things not known, so the heading
    // loses its " 0 of 1".
    listing = "Top-level collection" + listing.substr(heading.size());
    // The note belongs right below the heading, as the second line.
    listing.insert(listing.find('\n') + 1, note + "\n");
    listing = std::regex_replace(listing, std::regex("  at byte \\d+ bit \\d+"), "");
    // Only button lines lose their size and range; value fields keep them. A tail such as "  3 x 1
    // bit  logical 0..1" goes, and $1 puts back what stood before it. The dot matches no newline,
    // so a match cannot run into the next line.
    listing = std::regex_replace(listing, std::regex("(  button .*)  \\d+ x \\d+ bit  logical -?\\d+\\.\\.-?\\d+"), "$1");
    const ToolRun fromDevice = Tool("caps '" + path + "'", true, simulate);
    EXPECT_EQ(fromDevice.status, 0);
    EXPECT_EQ(fromDevice.out, listing);

    // The JSON form goes through the same reduction. Field positions need no removal here, only
    // the buttons' sizes and ranges.
    nlohmann::json json = nlohmann::json::parse(Tool("caps --json " + given).out);
    for (const char* kind : {"input", "output", "feature"}) {
        for (auto& button : json[kind]["button"]) {
            // Erasing a key that is not there does nothing, so a button need not have all four.
            for (const char* key : {"bit_size", "report_count", "logical_min", "logical_max"}) button.erase(key);
        }
    }
    json["not_known"] = note;
    // Standard error stays separate this time: a message mixed into the output would make it
    // unreadable as JSON.
    EXPECT_EQ(nlohmann::json::parse(Tool("caps --json '" + path + "'", false, simulate).out), json);

    // Only the interface's own collection is known; a device that gives
    // neither its descriptor nor its capabilities is named with why.
    const ToolRun other = Tool("caps --collection 1 '" + path + "'", true, simulate);
    // Asking for a collection that cannot be had counts as a wrong argument, status 2. A device
    // that yields nothing to print is a failure of the run, status 1, as checked next.
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.out.find(": no top-level collection 1 (the system gives no report descriptor"), std::string::npos)
        << other.out;
    const ToolRun neither = Tool("caps '" + path + "'", true, simulateWith("descriptor-unreadable"));
    EXPECT_EQ(neither.status, 1);
    EXPECT_NE(neither.out.find("the report descriptor cannot be read from the device, nor its capabilities"),
              std::string::npos)
        << neither.out;
}

TEST(Tool, EveryCommandHasHelpAndVersion) {
    // Each name carries its own blank, so the empty one gives plain "--help" and the others "list
    // --help" and so on.
    for (const std::string command : {"", "list ", "monitor ", "replay ", "panel ", "caps ", "record "}) {
        const ToolRun help = Tool(command + "--help");
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_NE(help.out.find("Usage: qzdev"), std::string::npos) << command;
        const ToolRun version = Tool(command + "--version");
        EXPECT_EQ(version.status, 0) << command;
        EXPECT_EQ(version.out.rfind("qzdev ", 0), 0u) << command;
    }
}

TEST(Tool, ReplayPrintsEveryRecordedReportInTimeOrder) {
    const ScratchFolder scratch;
    // In the first report 01 is the report ID and each half byte of the next three is a signed
    // delta: 1f gives 1 and -1, 80 gives -8 and 0, 7e gives 7 and -2. The last four bytes are the
    // switches, highest first: 00 00 01 02 is 0x102, or 258.
    const std::string panel = scratch.Write("panel.rec",
                                            "N: panel\n"
                                            "I: 3 ffff 0064\n"
                                            "R: 18 06 00 ff 09 01 a1 01 85 01 75 08 95 07 09 01 81 02 c0\n"
                                            "E: 0.000000 8 01 1f 80 7e 00 00 01 02\n"
                                            "E: 0.250000 8 01 00 00 00 00 00 00 00\n");
    const ToolRun run = Tool("replay " + panel);
    EXPECT_EQ(run.status, 0);
    // Both lines stand in one search text, so they must follow each other directly and in this
    // order, the earlier report first.
    EXPECT_NE(run.out.find("input 12 0 crsLDelta=1 spdDelta=-8 hdgDelta=-1 altDelta=7 vsDelta=0 "
                           "crsRDelta=-2 switches=258\n"
                           "input 12 0 crsLDelta=0 spdDelta=0 hdgDelta=0 altDelta=0 vsDelta=0 "
                           "crsRDelta=0 switches=0\n"),
              std::string::npos)
        << run.out;
}

TEST(Tool, MonitorStopsAfterCountOrTimeout) {
    // The count is meant to end this run; 30 seconds is only a bound in case the reports do not
    // come.
    const ToolRun counted = Tool("monitor " + kV1 + " --count 2 --timeout 30");
    EXPECT_EQ(counted.status, 0);
    size_t inputs = 0;
    // The newline in the search text ties each match to the start of a line. An input line at the
    // very top of the output would not be counted, so this relies on something being printed
    // before it.
    for (size_t at = counted.out.find("\ninput "); at != std::string::npos; at = counted.out.find("\ninput ", at + 1))
        ++inputs;
    EXPECT_EQ(inputs, 2u) << counted.out;

    // The status tells the two ends apart: time running out before the asked count is reached
    // gives 1, while with no count the timeout is the expected end and gives 0.
    EXPECT_EQ(Tool("monitor " + kV1 + " --count 1000 --timeout 0.2").status, 1);
    EXPECT_EQ(Tool("monitor " + kV1 + " --timeout 0.2").status, 0);
}

// `qzdev monitor | head -n 1`: once the reader has gone, the next line ends
// the session as a broken pipe ends other programs, instead of the session
// running on unseen until its timeout.
TEST(Tool, MonitorEndsWhenItsReaderHasGone) {
    ProgramCall call(QZDEV_TOOL, qzdev::test::Words("monitor " + kV1 + " --timeout 60"));
    // Closes the reading side after the first newline, as head -n 1 does.
    call.stopReadingAfter = "\n";
    // 141 is 128 + 13, the status a shell shows for a program ended by SIGPIPE. Running on to the
    // timeout would give 0 instead, so the two cannot be confused.
    EXPECT_EQ(RunningProgram(call).Finish().status, 141);
}

TEST(Tool, PanelCallsOneFunctionAndPrintsWhatThePanelReceives) {
    struct Case {
        std::string args;
        std::string out;
    };
    // For "12.3" the display gets three bytes: 06 is the digit 1, db is 5b for the digit 2 with 80
    // added for its point, and 4f is the digit 3. The LED mask goes out highest byte first.
    // Segment bytes may be separate words, run together or a comma list, with the same result.
    const Case cases[] = {
        {kV1 + " 0 text 1 12.3", "result 0\nout 12 0 feature 03 06 db 4f\n"},
        {kV1 + " 0 segs 2 01 02 03 04 0x80", "result 0\nout 12 0 feature 05 01 02 03 04 80\n"},
        {kV1 + " 0 leds 0x80000001", "result 0\nout 12 0 feature 0f 80 00 00 01\n"},
        {kV2 + " 0 brightness 15", "result 0\nout 12 0 output 0e 0f dd dd dd dd dd dd\n"},
        {"--simulate=" + kModels + "/zephal-v1.rec 0 segs 2 0102030480",
         "result 0\nout 12 0 feature 05 01 02 03 04 80\n"},
        {kV1 + " 0 segs 1 '0x01, 0x02, 0x03'", "result 0\nout 12 0 feature 03 01 02 03\n"},
        {kV1 + " 0 inputs",
         "inputs crsLDelta=0 spdDelta=0 hdgDelta=0 altDelta=0 vsDelta=0 crsRDelta=0 switches=5\nresult 0\n"},
        {kV1 + " " + kV2 + " 0 count", "result 2\n"},
        {kV1 + " 4 leds 1", "result 1\n"},
        {kV1 + " 1 text 3 abc", "result 3\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Tool("panel " + c.args);
        // The function's result is printed, not turned into the exit status: the calls that give
        // result 1 and 3 still end with 0.
        EXPECT_EQ(run.status, 0) << c.args;
        // The whole output is compared, so an extra report sent to the panel would fail the case.
        EXPECT_EQ(run.out, c.out) << c.args;
    }
    // The devices that QZDEV_SIMULATE names are simulated as those of
    // --simulate are: what they receive is printed as well.
    const ToolRun viaSetting = Tool("panel 0 leds 0x80000001", false, "QZDEV_SIMULATE=" + kModels + "/zephal-v1.rec");
    EXPECT_EQ(viaSetting.status, 0);
    EXPECT_EQ(viaSetting.out, "result 0\nout 12 0 feature 0f 80 00 00 01\n");
    // Too few bytes, too many, a display that does not exist, a byte that is not hex, a missing
    // mask, an unknown function, an index that is no number and no function at all: each is a
    // usage error.
    for (const std::string bad : {"0 segs 1 01 02", "0 segs 2 01 02 03 04 05 06", "0 segs 7 01", "0 segs 1 01 02 zz",
                                  "0 leds", "0 blink", "x count", "0"}) {
        EXPECT_EQ(Tool("panel " + kV1 + " " + bad).status, 2) << bad;
    }
}

}  // namespace

// A recording taken of a device plays back as the device did: the same unit
// line (type, version, serial) and the same input lines, feature reads at
// open included.
TEST(Record, RecordingOfADevicePlaysBackAsTheDevice) {
    const ScratchFolder scratch;
    for (const std::string model : {"zephal-v1.rec", "zephal-v2.rec", "type14.rec", "korvin.rec"}) {
        const std::string original = kModels + "/" + model;
        const std::string recorded = scratch.PathOf("recorded-" + model);
        // The duration has to reach past the last report of each model; with a shorter one the
        // count checked below would fall short.
        const ToolRun run = Tool("record --duration 1.5 --output " + recorded + " --simulate " + original, true);
        EXPECT_EQ(run.status, 0) << model << "\n" << run.out;
        std::ifstream file(original);
        int reports = 0;
        for (std::string line; std::getline(file, line);) reports += line.rfind("E:", 0) == 0 ? 1 : 0;
        // The text has the plural, while record writes "1 report" for a single one, so each model
        // listed here must hold some other number of reports.
        EXPECT_NE(run.out.find("qzdev record: " + std::to_string(reports) + " reports recorded"), std::string::npos)
            << model << "\n"
            << run.out;
        std::ifstream written(recorded);
        const std::string text{std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()};
        // The descriptor listed item by item stands as comments above the R: line.
        const size_t listed = text.find("// Collection (Application)");
        // If the comment is absent, find gives npos, the largest value, and the check fails as it
        // should.
        EXPECT_LT(listed, text.find("\nR: ")) << model << "\n" << text.substr(0, 400);
        // The two files need not agree as text, since the new one has comments of its own. What
        // counts is that replay prints the same for both.
        const ToolRun want = Tool("replay " + original);
        const ToolRun got = Tool("replay " + recorded);
        EXPECT_EQ(got.status, 0) << model;
        EXPECT_EQ(got.out, want.out) << model;
    }
}

TEST(Record, RefusesWhatItCannotRecordAndKeepsAnExistingFile) {
    const qzdev::test::SystemNames& names = qzdev::test::kSystemNames;
    const std::string v1 = kModels + "/zephal-v1.rec";
    const ScratchFolder scratch;
    const std::string existing = scratch.Write("existing.rec", "kept\n");
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    // Status 2 is for arguments that cannot be followed, including an output file that exists;
    // status 1 is for a device that cannot be had. Two plain words are read as type and index, as
    // in "12 3", so it takes three to be too many.
    const Case cases[] = {
        {"--output " + existing + " " + kV1, 2, existing + ": exists already (--force replaces it)"},
        {names.notAHidDevice, 1, names.notAHidDevice + ": not a HID device"},
        {"'" + names.missingDevice + "'", 1, names.missingDevice + ": no such device"},
        {"12 3 " + kV1, 1, "no unit 12 3 is attached"},
        {"--duration soon", 2, "--duration needs a number of seconds"},
        {"a b c", 2, "one device at most"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Tool("record " + c.args, true);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.args << "\n" << run.out;
    }
    // Read after all the cases, so it shows that none of the refused runs touched the file.
    std::ifstream kept(existing);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept\n");
    // Told to, it replaces the file.
    EXPECT_EQ(Tool("record --force --duration 0 --output " + existing + " " + kV1).status, 0);
    // Even a recording of no length holds the device's header, which is enough for list to make a
    // unit of it.
    EXPECT_EQ(Tool("list --simulate " + existing).out.rfind("unit 12 0 ", 0), 0u);
}

// All reports bear time 0, so a long recording is played without waiting.
std::string Reports(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += "E: 0.000000 8 01 00 00 00 00 00 00 05\n";
    return lines;
}

// Ends with a newline and has no reports, so a test can append its own E: lines directly.
const std::string kPanelHeader =
    "R: 23 06 00 ff 09 01 a1 01 85 01 15 00 26 ff 00 75 08 95 07 09 01 81 02 c0\nN: panel\nI: 3 ffff 0064\n";

// Pulled while recording, the device leaves a recording of what it sent and
// a line saying so; a full disk leaves whole lines only. Either way the file
// plays.
TEST(Record, EndsCleanlyWhenTheDeviceGoesOrTheDiskIsFull) {
    const ScratchFolder scratch;
    const std::string pulled = scratch.Write("pulled.rec", kPanelHeader + Reports(3) + "# qzdev: unplug 0.2\n");
    const std::string out = scratch.PathOf("pulled-recorded.rec");
    // The device goes after 0.2 seconds, well before the 30 asked for, so it is the removal that
    // ends the run. Losing the device is no failure: what came before is kept and the status is 0.
    const ToolRun run = Tool("record --duration 30 --output " + out + " --simulate " + pulled, true);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("the device was removed; 3 reports recorded"), std::string::npos) << run.out;
    std::ifstream file(out);
    const std::string text(std::istreambuf_iterator<char>(file), {});
    EXPECT_NE(text.find("# The device was removed at "), std::string::npos) << text;
    // Nothing sent before the removal may be missing or altered, so both files have to replay
    // alike.
    EXPECT_EQ(Tool("replay " + out).out, Tool("replay " + pulled).out);

    // A file size limit stands in for the full disk: the write that crosses
    // it stops partway.
    const std::string many = scratch.Write("many.rec", kPanelHeader + Reports(200));
    const std::string cut = scratch.PathOf("cut.rec");
    // Built by hand instead of through Tool, because LimitFileSize has to rewrite the call before
    // it runs.
    ProgramCall record(QZDEV_TOOL, qzdev::test::Words("record --duration 5 --output " + cut + " --simulate " + many));
    record.errorsIntoOutput = true;
    // Skipping leaves the test at this point, so the checks on the removed device above have run
    // on every system.
    if (!qzdev::test::LimitFileSize(record, 2)) GTEST_SKIP() << "this system has no file size limit for a process";
    const qzdev::test::ProgramResult said = qzdev::test::RunProgram(record);
    EXPECT_EQ(said.status, 1) << said.out;
    EXPECT_NE(said.out.find("cannot write the recording: File too large"), std::string::npos) << said.out;
    std::ifstream cutFile(cut);
    const std::string cutText(std::istreambuf_iterator<char>(cutFile), {});
    // back() needs at least one character, so an empty file has to end the test here.
    ASSERT_FALSE(cutText.empty());
    // A write cut off partway would leave half a line at the end; the last newline shows that such
    // a rest was taken away.
    EXPECT_EQ(cutText.back(), '\n');
    EXPECT_LE(cutText.size(), 1024u);
    const ToolRun replayed = Tool("replay " + cut, true);
    EXPECT_EQ(replayed.status, 0) << replayed.out;
}

// Without a device named, record lists what is present, numbered, and
// records the one chosen; an answer that is no listed number records nothing.
// An answer read from a file is not echoed: what follows the question starts
// on a line of its own.
TEST(Record, AsksWhichDeviceWhenSeveralArePresent) {
    const std::string devices = kV1 + " " + kV2;
    const ScratchFolder scratch;
    const std::string out = scratch.PathOf("chosen.rec");
    // The last argument is what the tool reads as its answer; "1" picks the second device of the
    // list, which counts from 0.
    const ToolRun chosen = Tool("record --duration 0 --output " + out + " " + devices, true, "", "1\n");
    EXPECT_EQ(chosen.status, 0) << chosen.out;
    EXPECT_NE(chosen.out.find("  0: unit 12 0  QZ-ZEPHAL"), std::string::npos) << chosen.out;
    EXPECT_NE(chosen.out.find("  1: unit 12 1  QZ-ZEPHAL"), std::string::npos) << chosen.out;
    // The newline right after the question is the tool's own, since an answer that is not typed at
    // a terminal shows none.
    EXPECT_NE(chosen.out.find("Select the device to record [0-1]: \nqzdev record: recording "), std::string::npos)
        << chosen.out;
    // Version 2.00 belongs to the second recording, which proves that the answer chose the device
    // and not merely the first one present.
    EXPECT_NE(Tool("list --simulate " + out).out.find(" version=2.00 "), std::string::npos);

    // With two devices the numbers are 0 and 1, so 2 is the first value past the end.
    const ToolRun refused = Tool("record --duration 0 " + devices, true, "", "2\n");
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.out.find("[0-1]: \nqzdev record: no device chosen (a number from 0 to 1 was asked for)"),
              std::string::npos)
        << refused.out;
}

// Ctrl-C ends a session that would run on: the lines so far stand, the
// status is 0, and a recording holds what came and plays.
TEST(Tool, CtrlCEndsMonitorReplayAndRecordCleanly) {
    // One report now, the next ten minutes later: only an interrupt ends
    // the sessions before it.
    const ScratchFolder scratch;
    const std::string longRecording = scratch.Write("long.rec", kPanelHeader +
                                                                    "E: 0.000000 8 01 00 00 00 00 00 00 01\n"
                                                                    "E: 600.000000 8 01 00 00 00 00 00 00 02\n");
    struct Case {
        std::string args;
        std::string before;  // on standard output before the interrupt
        std::string after;   // on standard error after it
    };
    // The text waited for shows that the first report has been handled. Without --output the
    // recording itself goes to standard output, so there it is an E: line.
    const Case cases[] = {
        {"monitor --simulate " + longRecording, "switches=1\n", ""},
        {"replay --realtime " + longRecording, "switches=1\n", ""},
        {"record --simulate " + longRecording, "\nE: ", "qzdev record: 1 report recorded\n"},
    };
    // Keeps the output of the latest case, so the record case has to stay last for the checks
    // after the loop.
    std::string recorded;
    for (const Case& c : cases) {
        RunningProgram program(ProgramCall(QZDEV_TOOL, qzdev::test::Words(c.args)));
        // Interrupting before this output has come could stop the program with no report to show
        // or keep.
        ASSERT_TRUE(program.WaitForOutput(c.before, std::chrono::seconds(30))) << c.args;
        if (!program.Interrupt()) GTEST_SKIP() << "no console to send Ctrl-C through";
        const qzdev::test::ProgramResult run = program.Finish();
        EXPECT_EQ(run.status, 0) << c.args << "\n" << run.out << run.err;
        EXPECT_EQ(run.out.find("switches=2"), std::string::npos) << c.args << "\n" << run.out;
        EXPECT_NE(run.err.find(c.after), std::string::npos) << c.args << "\n" << run.err;
        recorded = run.out;
    }
    EXPECT_NE(recorded.find("\n# 1 report recorded\n"), std::string::npos) << recorded;
    EXPECT_NE(Tool("replay " + scratch.Write("interrupted.rec", recorded)).out.find("switches=1\n"), std::string::npos);
}
