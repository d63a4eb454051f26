// Programs of the tree run as a user runs them, from a test: a shell command's
// standard output and exit status, the "input" and "change" lines of the
// tool's sessions, and the text files they read. POSIX only.
#pragma once

#include <string>
#include <vector>

namespace qzdev::test {

struct CommandRun {
    int status;  // the exit status; -1 when the command did not exit
    std::string out;
};

// Runs `command` through the shell and collects its standard output.
CommandRun RunCommand(const std::string& command);

// The "input ..." and "change ..." lines of a session's output, in order.
std::vector<std::string> SessionLines(const std::string& out);

// Writes `text` into a file of that name (made the process's own) in the
// tests' temporary folder and returns its path.
std::string TempFile(const std::string& name, const std::string& text);

}  // namespace qzdev::test
