// The program runner: what a started program receives and what comes back.
#include "support/program_run.h"

#include <gtest/gtest.h>

namespace qzdev::test {
namespace {

TEST(ProgramRun, ArgumentsVariablesInputAndStatusArriveAsGiven) {
    // Words a command line must quote: blanks, quotes, backslashes before
    // a quote or at the end, the empty word.
    const std::vector<std::string> words = {"plain", "two words", "", "say \"hi\"", "C:\\dir\\",
                                            "back\\\\\"slash", "tab\there", "--opt=a b"};
    std::string expected;
    for (const std::string& word : words) expected += "[" + word + "]\n";
    ProgramCall call(ECHO_PROGRAM, words);
    call.environment = {{"ECHO_VARIABLE", "set = here"}};
    call.input = "line one\nline two\n";
    const ProgramResult run = RunProgram(call);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, expected + "variable set = here\nline one\nline two\n");
    EXPECT_EQ(run.err, "to standard error\n");

    ProgramCall folded(ECHO_PROGRAM);
    folded.errorsIntoOutput = true;
    const ProgramResult together = RunProgram(folded);
    EXPECT_EQ(together.out, "variable (unset)\nto standard error\n");
    EXPECT_EQ(together.err, "");
}

TEST(ProgramRun, AProgramThatCannotStartIsAnErrorOrStatus127) {
    // POSIX learns of a missing program after the fork, Windows before.
    try {
        EXPECT_EQ(RunProgram(ProgramCall("/nonexistent/program")).status, 127);
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/program"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace qzdev::test
