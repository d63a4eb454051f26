// Runs a program as a user would from a shell: arguments, variables set for
// it, what it reads on standard input; collects what it writes and how it
// ends. The same on every system the tests run on.
//
//   ProgramResult run = RunProgram(ProgramCall(tool, {"list", "--all"}));
//
// A program that must be watched while it runs (its first line awaited,
// then interrupted or left without a reader) is a RunningProgram.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace qzdev::test {

struct ProgramCall {
    explicit ProgramCall(std::string program, std::vector<std::string> arguments = {})
        : program(std::move(program)), arguments(std::move(arguments)) {}

    std::string program;  // a path, or a name looked up as the shell would
    std::vector<std::string> arguments;
    // Set for the program on top of the test's own environment.
    std::vector<std::pair<std::string, std::string>> environment;
    // Written to its standard input, which then ends.
    std::string input;
    // Standard error into `out`, in the order written, as 2>&1 does.
    bool errorsIntoOutput = false;
    // When set, the test stops reading standard output (and closes its end)
    // as soon as this text has come, as `| head -n 1` does with a line end:
    // the program's later writes find no reader.
    std::string stopReadingAfter;
    // The output is text: the system's line end (CR LF on Windows) reads
    // as a line feed.
    bool textOutput = true;
};

struct ProgramResult {
    // The exit status; -1 when it was ended by a signal.
    int status = -1;
    std::string out;
    std::string err;
};

class ChildProcess;  // the system's side: program_run_<system>.cpp

class RunningProgram {
public:
    // Starts the program; std::runtime_error when it cannot be started.
    explicit RunningProgram(const ProgramCall& call);
    // A program still running is ended first.
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // True once `text` is in the standard output (errors included when
    // folded in); false when the output ended or `patience` ran out first.
    bool WaitForOutput(std::string_view text, std::chrono::milliseconds patience);
    // What Ctrl-C at the program's console sends it; false when the system
    // did not take it (Windows: the test has no console to send it through).
    bool Interrupt();
    // Waits for the program to end and for all of its output.
    ProgramResult Finish();

private:
    struct Stream {
        std::string text;
        bool ended = false;
    };
    void Collect(int which);

    std::unique_ptr<ChildProcess> child_;
    std::mutex lock_;
    std::condition_variable changed_;
    Stream streams_[2];  // 0 standard output, 1 standard error
    std::string stopReadingAfter_;
    bool textOutput_;
    std::string Text(int which) const;
    std::thread readers_[2];
    std::thread writer_;
    bool finished_ = false;
};

ProgramResult RunProgram(const ProgramCall& call);

// The system's side of a started program: its pipes, its end.
class ChildProcess {
public:
    // How the system's text ends a line.
    static const char* const kLineEnd;
    enum Output { kOut = 0, kErr = 1 };
    // Starts `call.program` with its standard streams on pipes (standard
    // error on the output pipe when folded in).
    static std::unique_ptr<ChildProcess> Start(const ProgramCall& call);
    virtual ~ChildProcess() = default;
    virtual bool HasErrorPipe() const = 0;
    // Blocks for the next bytes of one output; 0 at its end.
    virtual size_t Read(Output which, char* buffer, size_t size) = 0;
    // Closes the test's end of one output pipe (after its reader is done).
    virtual void CloseOutput(Output which) = 0;
    // Writes all of `input` and closes standard input.
    virtual void WriteInputAndClose(const std::string& input) = 0;
    virtual bool Interrupt() = 0;
    virtual void Kill() = 0;
    // Waits for the end; the exit status, -1 for an end by a signal.
    virtual int Wait() = 0;
};

}  // namespace qzdev::test
