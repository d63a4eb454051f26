// The bare system calls that the baselines are made of, of the same kind as
// the library's own on each system, so that a ratio compares like with like
// there: the channel a simulated handle is read through, the write a report
// costs, the null device, a program run to its end. Each system has its own
// implementation under support/platform/.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qzdev::bench {

// What the baselines below are made of on this system, for the figure lines.
struct BareCalls {
    const char* waitingRead;  // WaitingReadThread
    const char* reportWrite;  // ReportSink::Write
    const char* messagePipe;  // MessagePipe
};
extern const BareCalls kBareCalls;

// This process's id, for names of its own.
unsigned long ProcessId();

// One message per report from a sending thread to a receiving one, through
// the kind of channel the simulated bus gives a handle on this system
// (POSIX: a SOCK_SEQPACKET socket pair; Windows: a message-mode named pipe).
// Ends the program when the system refuses one.
class MessagePipe {
public:
    MessagePipe();
    ~MessagePipe();
    MessagePipe(const MessagePipe&) = delete;
    MessagePipe& operator=(const MessagePipe&) = delete;

    // One message; waits while the pipe is full. False when it failed.
    bool Send(std::span<const uint8_t> message);
    // Waits for one message; its length, or -1 when the read failed.
    long Receive(std::span<uint8_t> buffer);

    struct Ends;

private:
    std::unique_ptr<Ends> ends_;
};

// A thread that waits for messages beside a stop event the way a unit's read
// thread waits for a device (POSIX: poll() on a socket and an eventfd;
// Windows: an overlapped ReadFile on a named pipe and an event, waited on
// with WaitForMultipleObjects), reads each one into a buffer as large as the
// library's and calls `arrived` on that thread. The destructor stops and
// joins it.
class WaitingReadThread {
public:
    explicit WaitingReadThread(std::function<void()> arrived);
    ~WaitingReadThread();
    WaitingReadThread(const WaitingReadThread&) = delete;
    WaitingReadThread& operator=(const WaitingReadThread&) = delete;

    // Any one thread: sends a message to the reading thread, without waiting.
    void Send(std::span<const uint8_t> message);

    struct State;

private:
    std::unique_ptr<State> state_;
};

// One system call per report into a pipe of its own, the least a write to a
// device costs (POSIX: write(2) on a pipe; Windows: WriteFile on a named
// pipe, the simulated bus's kind of handle). The writing thread drains the
// pipe now and then, so that it never fills. One writer at a time.
class ReportSink {
public:
    ReportSink();
    ~ReportSink();
    ReportSink(const ReportSink&) = delete;
    ReportSink& operator=(const ReportSink&) = delete;

    bool Write(std::span<const uint8_t> report);

    struct Ends;

private:
    std::unique_ptr<Ends> ends_;
    uint64_t written_ = 0;
};

// The null device, open for writing.
class NullOutput {
public:
    NullOutput();
    ~NullOutput();
    NullOutput(const NullOutput&) = delete;
    NullOutput& operator=(const NullOutput&) = delete;

    // The whole text, in as few writes as the system takes (one, as a rule).
    bool Write(std::string_view text);

private:
    intptr_t handle_;
};

// Runs `program` with `arguments`, its output and errors going to the null
// device; the seconds from its start to its exit, or -1 when it did not
// start or exited with a status other than 0.
double TimeProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace qzdev::bench
