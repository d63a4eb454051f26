// Programs of the tree run as a user runs them, from a test: the tool with
// its words, variables and input (through program_run.h, on every system),
// and the "input" and "change" lines of its sessions.
#pragma once

#include <string>
#include <vector>

namespace qzdev::test {

struct ToolRun {
    int status;  // the exit status; -1 when the tool did not exit
    std::string out;
};

// Splits a command line into words as a shell splits a simple one: at
// blanks, with '...' keeping blanks and the empty word.
std::vector<std::string> Words(const std::string& line);

// Runs the tool (QZDEV_TOOL of the test) with `args` (words as above) and
// collects standard output; standard error is folded in when `withErrors`.
// `environment`: assignments NAME=value (words as above) the tool runs
// with; `input`: its standard input.
ToolRun Tool(const std::string& args, bool withErrors = false, const std::string& environment = "",
             const std::string& input = "");

// The "input ..." and "change ..." lines of a session's output, in order.
std::vector<std::string> SessionLines(const std::string& out);

}  // namespace qzdev::test
