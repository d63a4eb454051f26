// The command line of zephalchk: the forms it takes and those it refuses,
// and whether there is a display to start on.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "command_line.h"
#include "display_check.h"

namespace zephalchk::test {
namespace {

using Action = CommandLine::Action;

// Each row gives the arguments and the fields expected from them. A count of 1 stands both for a
// bare --simulate and for one followed by files.
TEST(CommandLine, GoodFormsSayWhatToRunOn) {
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        bool simulate;
        int count;
        std::vector<std::string> files;
        bool logReports;
    };
    // Only a word of digits is taken as the count: "3" asks for three panels, while "./2" names a
    // file. The row with 9 shows that a help request wins over a count that would be refused on
    // its own.
    const Case cases[] = {
        {{}, Action::Run, false, 1, {}, false},
        {{"--simulate"}, Action::Run, true, 1, {}, false},
        {{"--simulate", "3"}, Action::Run, true, 3, {}, false},
        {{"--simulate", "4", "--log-reports"}, Action::Run, true, 4, {}, true},
        {{"--log-reports", "--simulate"}, Action::Run, true, 1, {}, true},
        {{"--simulate", "a.rec", "./2"}, Action::Run, true, 1, {"a.rec", "./2"}, false},
        {{"--simulate", "--log-reports", "a.rec"}, Action::Run, true, 1, {"a.rec"}, true},
        {{"--help"}, Action::Help, false, 1, {}, false},
        {{"--simulate", "9", "-h"}, Action::Help, true, 1, {}, false},
        {{"--version"}, Action::Version, false, 1, {}, false},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.arguments);
        // Names the failing row, since all of them run in one test.
        const std::string shown = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(line.action, c.action) << shown << line.error;
        // Help and Version rows are compared by action alone, so the remaining values in those
        // rows are placeholders that check nothing.
        if (line.action != Action::Run) continue;
        EXPECT_EQ(line.simulate, c.simulate) << shown;
        EXPECT_EQ(line.simulateCount, c.count) << shown;
        EXPECT_EQ(line.simulateFiles, c.files) << shown;
        EXPECT_EQ(line.logReports, c.logReports) << shown;
    }
}

// The argument list is the map's key, so a second entry with the same arguments would be dropped
// without notice.
TEST(CommandLine, BadFormsAreUsageErrorsThatSayWhy) {
    // 0 and 5 lie just outside the range 1 to 4. The twenty-digit number is beyond a signed 64-bit
    // integer and must still be refused as out of range, quoted as it was typed. A second number
    // after the first counts as a file, hence "not both".
    const std::map<std::vector<std::string>, std::string> cases = {
        {{"--bogus"}, "unknown argument: --bogus"},
        {{"a.rec"}, "unknown argument: a.rec"},
        {{"-platform", "offscreen"}, "unknown argument: -platform"},
        {{"--log-reports"}, "--log-reports works only with --simulate"},
        {{"--simulate", "0"}, "--simulate N takes 1 to 4 panels, not 0"},
        {{"--simulate", "5"}, "--simulate N takes 1 to 4 panels, not 5"},
        {{"--simulate", "12345678901234567890"}, "--simulate N takes 1 to 4 panels, not 12345678901234567890"},
        {{"--simulate", "2", "a.rec"}, "--simulate takes a number of panels or recording files, not both"},
        {{"--simulate", "2", "3"}, "--simulate takes a number of panels or recording files, not both"},
        {{"--simulate", "--simulate"}, "--simulate given twice"},
        {{"--simulate", "-"}, "unknown argument: -"},
    };
    for (const auto& [arguments, message] : cases) {
        const CommandLine line = ParseCommandLine(arguments);
        EXPECT_EQ(line.action, Action::Error) << ::testing::PrintToString(arguments);
        // Finding the message at position 0 makes this a prefix test: the error may go on after
        // the expected words.
        EXPECT_EQ(line.error.rfind(message, 0), 0u) << line.error;
    }
}

TEST(CommandLine, BeforeTheToolkitStartsItsOptionsAndTheirValuesAreLeftToIt) {
    // "offscreen" must be passed over together with -platform, or it would be refused as an
    // unknown argument. The 2 still belongs to --simulate although another toolkit option follows
    // it.
    const CommandLine line =
        ParseCommandLine({"-platform", "offscreen", "--simulate", "2", "-reverse"}, ToolkitOptions::Skip);
    EXPECT_EQ(line.action, Action::Run) << line.error;
    EXPECT_EQ(line.simulateCount, 2);
    // Ours are still checked.
    EXPECT_EQ(ParseCommandLine({"-style", "fusion", "--bogus"}, ToolkitOptions::Skip).action, Action::Error);
    // Skipping also leaves the rule between our own options in force: --log-reports needs
    // --simulate.
    EXPECT_EQ(ParseCommandLine({"-style", "fusion", "--log-reports"}, ToolkitOptions::Skip).action, Action::Error);
}

// The environment comes in as a lookup function, so the rows need not change the variables of the
// test process.
TEST(DisplayCheck, ADisplayOrAChosenPlatformIsEnough) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> arguments;
        bool available;
    };
    // A variable set to nothing counts like an unset one, and --simulate does not replace a
    // display. A chosen platform is enough from either the environment or the arguments, with one
    // dash or two.
    const Case cases[] = {
        {{}, {}, false},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {"--simulate"}, false},
        {{{"DISPLAY", ":0"}}, {}, true},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
        {{}, {"-platform", "offscreen"}, true},
        {{}, {"--platform", "offscreen"}, true},
    };
    for (const Case& c : cases) {
        // Null stands for an unset variable, as with getenv. The returned pointer stays valid
        // because the row owns the string.
        const auto environment = [&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(DisplayAvailable(environment, c.arguments), c.available)
            << ::testing::PrintToString(c.environment) << ::testing::PrintToString(c.arguments);
    }
}

}  // namespace
}  // namespace zephalchk::test
