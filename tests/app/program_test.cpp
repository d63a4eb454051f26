// zephalchk run as a program: its usage errors and exit statuses, the
// message on a machine without a display, and SIGTERM and SIGINT closing it
// as Exit does (the panels blanked, then the library closed), seen through
// --log-reports.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/program_run.h"
#include "display_check.h"
#include "support/scratch_folder.h"

namespace zephalchk::test {
namespace {

using Environment = std::map<std::string, std::string>;

// No display of any kind: what cannot wait for one is answered without it.
const Environment kNoDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};

// Qt on its offscreen platform; in a sanitizer build, fontconfig's caches
// (kept until the process ends) are not counted as leaks. Without a runtime
// folder of the session Qt makes one in the temporary folder and leaves it:
// `runtime` stands in for it.
Environment Offscreen(const qzdev::test::ScratchFolder& runtime) {
    const char* lsan = std::getenv("LSAN_OPTIONS");
    Environment environment = {{"DISPLAY", ""},
                               {"WAYLAND_DISPLAY", ""},
                               {"QT_QPA_PLATFORM", "offscreen"},
                               {"LSAN_OPTIONS", (lsan != nullptr ? std::string(lsan) + ":" : std::string()) +
                                                    "suppressions=" + ZEPHALCHK_LSAN_SUPPRESSIONS}};
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) environment["XDG_RUNTIME_DIR"] = runtime.path().string();
    return environment;
}

std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

TEST(Program, UsageErrorsExitTwoAndHelpAndVersionZeroWithoutADisplay) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err;  // begins with it
        std::string out;  // begins with it
    };
    const Case cases[] = {
        {{"--bogus"}, 2, "zephalchk: unknown argument: --bogus\nUsage: zephalchk", ""},
        {{"--simulate", "5"}, 2, "zephalchk: --simulate N takes 1 to 4 panels, not 5\n", ""},
        {{"--simulate", "0"}, 2, "zephalchk: --simulate N takes 1 to 4 panels, not 0\n", ""},
        {{"--log-reports"}, 2, "zephalchk: --log-reports works only with --simulate\n", ""},
        {{"--help"}, 0, "", "Usage: zephalchk [--simulate [N | FILE...]] [--log-reports]\n"},
        {{"--version"}, 0, "", "zephalchk "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        ProgramRun run(c.arguments, kNoDisplay);
        ASSERT_TRUE(run.started());
        EXPECT_EQ(run.Finish(), c.status);
        EXPECT_EQ(run.err().rfind(c.err, 0), 0u) << run.err();
        EXPECT_EQ(run.out().rfind(c.out, 0), 0u) << run.out();
    }
}

TEST(Program, WithoutADisplayItSaysSoAndExitsOne) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--simulate", "2"}}) {
        ProgramRun run(arguments, kNoDisplay);
        EXPECT_EQ(run.Finish(), 1);
        EXPECT_EQ(run.err(), kNoDisplayMessage);
    }
}

TEST(Program, RecordingThatCannotBeReadIsNamedAndExitsOne) {
    const qzdev::test::ScratchFolder runtime;
    ProgramRun run({"--simulate", "/nonexistent/panel.rec"}, Offscreen(runtime));
    EXPECT_EQ(run.Finish(), 1);
    EXPECT_NE(run.err().find("/nonexistent/panel.rec"), std::string::npos) << run.err();
}

TEST(Program, SigtermAndSigintCloseItAsExitDoesAndEveryPanelIsBlankedLast) {
    struct Case {
        int signal;
        std::vector<std::string> arguments;
        int panels;
    };
    const Case cases[] = {
        {SIGTERM, {"--simulate", "--log-reports"}, 1},
        {SIGINT, {"--log-reports", "--simulate", "2"}, 2},
    };
    const qzdev::test::ScratchFolder runtime;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        ProgramRun run(c.arguments, Offscreen(runtime));
        ASSERT_TRUE(run.started());
        // Started: every panel got its start-up brightness.
        ASSERT_TRUE(run.ReadUntil([&](const std::string& out) {
            for (int unit = 0; unit < c.panels; ++unit)
                if (out.find("out 12 " + std::to_string(unit) + " output 0e 08") == std::string::npos) return false;
            return true;
        })) << run.out()
            << run.err();
        run.Signal(c.signal);
        EXPECT_EQ(run.Finish(), 0) << run.err();
        for (int unit = 0; unit < c.panels; ++unit) {
            // The reports of the two units come on two threads: each unit's own in order.
            const std::string prefix = "out 12 " + std::to_string(unit) + " output ";
            const std::vector<std::string> lines = Lines(run.out(), prefix);
            ASSERT_GE(lines.size(), 7u) << run.out();
            EXPECT_EQ(std::vector<std::string>(lines.end() - 7, lines.end()),
                      (std::vector<std::string>{prefix + "03 00 00 00 dd dd dd dd", prefix + "05 00 00 00 00 00 dd dd",
                                                prefix + "07 00 00 00 00 00 dd dd", prefix + "09 00 00 00 00 00 dd dd",
                                                prefix + "0b 00 00 00 00 00 dd dd", prefix + "0d 00 00 00 dd dd dd dd",
                                                prefix + "0f 00 00 00 00 dd dd dd"}))
                << run.out();
        }
        // Every line whole: nothing but out lines on standard output.
        EXPECT_EQ(Lines(run.out(), "out 12 ").size(), Lines(run.out(), "").size()) << run.out();
    }
}

}  // namespace
}  // namespace zephalchk::test
