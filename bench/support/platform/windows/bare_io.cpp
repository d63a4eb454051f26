/*
 * Wraps plain Win32 pipe, NUL device and process calls in small classes and functions for timing.
 * Each pipe class holds both ends of a named pipe inside this process: it makes them in its
 * constructor, writes to the server's end, reads from the client's end and closes both in its
 * destructor. One class reads on the caller's thread, one on a thread of its own with overlapped
 * reads, and one only drains what was written so that the writer is not held up. A pipe that
 * cannot be set up ends the program.
 */
#include "support/bare_io.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace qzdev::bench {

namespace {

// What the pipes hold before a writer waits: far more than a benchmark has
// on its way at once.
constexpr DWORD kPipeBuffer = 64 * 1024;

// Call it straight after the failing call, before another call can replace the thread's last
// error.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s failed (error %lu)\n", what, GetLastError());
    std::exit(2);
}

struct PipeEnds {
    HANDLE writer = INVALID_HANDLE_VALUE;  // the server's end
    HANDLE reader = INVALID_HANDLE_VALUE;  // the client's end
};

// A message-mode named pipe of this process's own, as the simulated bus makes
// one per handle: its writing end blocking, its reading end read as
// messages or as bytes, overlapped when asked.
PipeEnds MakePipe(bool overlappedReader, DWORD readMode) {
    // The process id keeps concurrent programs apart and the counter keeps pipes within one
    // program apart: the first pipe of process 4711 ends in "qzdev-bench-4711-1".
    // FILE_FLAG_FIRST_PIPE_INSTANCE makes creation fail if the name is already taken, rather than
    // join another pipe.
    static std::atomic<unsigned long> next{0};
    const std::string name = "\\\\.\\pipe\\qzdev-bench-" + std::to_string(GetCurrentProcessId()) + '-' +
                             std::to_string(next.fetch_add(1) + 1);
    PipeEnds ends;
    ends.writer =
        CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
                         PIPE_TYPE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kPipeBuffer, 0, 0, nullptr);
    if (ends.writer == INVALID_HANDLE_VALUE) Fail("CreateNamedPipeA");
    // Opening the name connects to the one instance just created, so ConnectNamedPipe is not
    // called. FILE_WRITE_ATTRIBUTES is there because changing the read mode below needs it on a
    // handle opened for reading.
    ends.reader = CreateFileA(name.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                              overlappedReader ? FILE_FLAG_OVERLAPPED : 0, nullptr);
    if (ends.reader == INVALID_HANDLE_VALUE) Fail("CreateFileA on the pipe");
    // A client's end starts out in byte mode, whatever type the pipe was created with.
    if (!SetNamedPipeHandleState(ends.reader, &readMode, nullptr, nullptr)) Fail("SetNamedPipeHandleState");
    return ends;
}

void ClosePipe(const PipeEnds& ends) {
    CloseHandle(ends.reader);
    CloseHandle(ends.writer);
}

bool WriteWhole(HANDLE handle, const void* data, DWORD size) {
    DWORD written = 0;
    // One call and no loop: on a message pipe each WriteFile makes one message, so sending a rest
    // separately would split it in two.
    return WriteFile(handle, data, size, &written, nullptr) && written == size;
}

}  // namespace

const BareCalls kBareCalls = {"named pipe + event + WaitForMultipleObjects() thread", "WriteFile", "named pipe"};

unsigned long ProcessId() { return GetCurrentProcessId(); }

struct MessagePipe::Ends {
    PipeEnds pipe;
};

MessagePipe::MessagePipe() : ends_(std::make_unique<Ends>()) { ends_->pipe = MakePipe(false, PIPE_READMODE_MESSAGE); }

MessagePipe::~MessagePipe() { ClosePipe(ends_->pipe); }

bool MessagePipe::Send(std::span<const uint8_t> message) {
    return WriteWhole(ends_->pipe.writer, message.data(), static_cast<DWORD>(message.size()));
}

long MessagePipe::Receive(std::span<uint8_t> buffer) {
    DWORD read = 0;
    // Blocks until a message is there. A message longer than the buffer makes ReadFile return
    // false with ERROR_MORE_DATA, so it too gives -1.
    if (!ReadFile(ends_->pipe.reader, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return -1;
    return static_cast<long>(read);
}

struct WaitingReadThread::State {
    std::function<void()> arrived;
    PipeEnds pipe;
    HANDLE stop = nullptr;  // manual reset
    std::thread thread;

    // Runs on the reading thread: a read in flight, waited on beside the
    // stop event; on stop, the read cancelled and its end awaited before
    // the buffer goes.
    void Read() {
        uint8_t buffer[4096];
        OVERLAPPED overlapped{};
        overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (overlapped.hEvent == nullptr) Fail("CreateEventA");
        // The stop event comes first because the lowest signalled index is the one returned: when
        // both are set, stopping wins over the finished read.
        const HANDLE waits[2] = {stop, overlapped.hEvent};
        for (;;) {
            ResetEvent(overlapped.hEvent);
            DWORD read = 0;
            // True means the message was already there, and the wait is skipped. ERROR_IO_PENDING
            // means the read is under way and still owns buffer and overlapped, both on this
            // stack, so the function must not return before it has ended.
            if (!ReadFile(pipe.reader, buffer, sizeof buffer, nullptr, &overlapped)) {
                if (GetLastError() != ERROR_IO_PENDING) break;
                if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
                    // Cancelling only asks for the end of the read. The waiting
                    // GetOverlappedResult call after it holds the stack frame until the system has
                    // let go of the buffer.
                    CancelIoEx(pipe.reader, &overlapped);
                    GetOverlappedResult(pipe.reader, &overlapped, &read, TRUE);
                    break;
                }
            }
            if (!GetOverlappedResult(pipe.reader, &overlapped, &read, TRUE)) break;
            arrived();
        }
        CloseHandle(overlapped.hEvent);
    }
};

WaitingReadThread::WaitingReadThread(std::function<void()> arrived) : state_(std::make_unique<State>()) {
    state_->arrived = std::move(arrived);
    state_->pipe = MakePipe(true, PIPE_READMODE_MESSAGE);
    state_->stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (state_->stop == nullptr) Fail("CreateEventA");
    // Started last, since the thread uses the callback, the pipe and the stop event at once. It
    // keeps a plain pointer to the State, which the destructor keeps alive until the join.
    state_->thread = std::thread([state = state_.get()] { state->Read(); });
}

WaitingReadThread::~WaitingReadThread() {
    // The order matters: the stop event ends the wait, the join makes sure no read is left, and
    // only then may the handles that the thread used be closed.
    SetEvent(state_->stop);
    state_->thread.join();
    ClosePipe(state_->pipe);
    CloseHandle(state_->stop);
}

void WaitingReadThread::Send(std::span<const uint8_t> message) {
    WriteWhole(state_->pipe.writer, message.data(), static_cast<DWORD>(message.size()));
}

namespace {
// 8 KiB of 8-byte reports between drains; the pipe holds 64 KiB.
constexpr uint64_t kDrainEvery = 1024;
}  // namespace

struct ReportSink::Ends {
    PipeEnds pipe;
    uint8_t drain[16384];
};

// Read as bytes, so that one read drains many messages.
ReportSink::ReportSink() : ends_(std::make_unique<Ends>()) { ends_->pipe = MakePipe(false, PIPE_READMODE_BYTE); }

ReportSink::~ReportSink() { ClosePipe(ends_->pipe); }

bool ReportSink::Write(std::span<const uint8_t> report) {
    if (!WriteWhole(ends_->pipe.writer, report.data(), static_cast<DWORD>(report.size()))) return false;
    DWORD read = 0;
    // Reader and writer are the same thread, so the pipe must be emptied before a write could
    // block for good. With 8-byte reports, 1024 writes leave 8192 bytes, which fit the 16384-byte
    // drain buffer in one read. A drain that fails or brings nothing aborts, as later writes would
    // only pile up.
    if (++written_ % kDrainEvery == 0 &&
        (!ReadFile(ends_->pipe.reader, ends_->drain, sizeof ends_->drain, &read, nullptr) || read == 0))
        std::abort();
    return true;
}

NullOutput::NullOutput()
    : handle_(reinterpret_cast<intptr_t>(
          CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr))) {}

NullOutput::~NullOutput() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

bool NullOutput::Write(std::string_view text) {
    return WriteWhole(reinterpret_cast<HANDLE>(handle_), text.data(), static_cast<DWORD>(text.size()));
}

// Gives the seconds from just before the process is created until its end has been seen, so
// start-up and teardown are included. The result is -1 when NUL cannot be opened, the program does
// not start or its exit status is not 0.
double TimeProgram(const std::string& program, const std::vector<std::string>& arguments) {
    // Every argument quoted; none of them holds a quote.
    std::string commandLine = '"' + program + '"';
    for (const std::string& argument : arguments) commandLine += " \"" + argument + '"';
    // The TRUE makes the NUL handle inheritable. Without it the child could not use the handle as
    // its output, even though CreateProcessA is told to inherit handles.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const HANDLE null =
        CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
    if (null == INVALID_HANDLE_VALUE) return -1;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = null;
    startup.hStdError = null;
    PROCESS_INFORMATION process{};
    const auto start = std::chrono::steady_clock::now();
    const bool started = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    // The child has its own inherited copy by now, so this one can go whether or not the start
    // succeeded.
    CloseHandle(null);
    if (!started) return -1;
    DWORD status = 1;
    const bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(process.hProcess, &status);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended && status == 0 ? seconds : -1;
}

}  // namespace qzdev::bench
