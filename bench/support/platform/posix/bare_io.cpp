/*
 * Times and imitates device traffic with plain Linux calls: socket pairs carry messages, an
 * eventfd stops the reading thread, and a pipe takes report writes. Each class opens its
 * descriptors in the constructor and closes them in the destructor, and the pipe and socket
 * constructors end the program with status 2 when the system refuses. Only the waiting reader owns
 * a thread, which must be joined before its descriptors are closed.
 */
#include "support/bare_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace qzdev::bench {

const BareCalls kBareCalls = {"socketpair + eventfd + poll() thread", "write(2)", "socket pair"};

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

struct MessagePipe::Ends {
    int pair[2] = {-1, -1};
};

MessagePipe::MessagePipe() : ends_(std::make_unique<Ends>()) {
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends_->pair) != 0) {
        std::perror("socketpair");
        std::exit(2);
    }
}

MessagePipe::~MessagePipe() {
    close(ends_->pair[0]);
    close(ends_->pair[1]);
}

bool MessagePipe::Send(std::span<const uint8_t> message) {
    // MSG_NOSIGNAL makes a closed peer return an error here instead of raising SIGPIPE, which
    // would end the program.
    return send(ends_->pair[0], message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size());
}

long MessagePipe::Receive(std::span<uint8_t> buffer) {
    // Each call takes one whole message; whatever does not fit in the buffer is discarded, not
    // left for the next call.
    return static_cast<long>(recv(ends_->pair[1], buffer.data(), buffer.size(), 0));
}

struct WaitingReadThread::State {
    std::function<void()> arrived;
    int pair[2] = {-1, -1};
    int wake = -1;
    std::thread thread;

    // Runs on the reading thread.
    void Read() {
        pollfd fds[2] = {{wake, POLLIN, 0}, {pair[1], POLLIN, 0}};
        uint8_t buffer[4096];
        for (;;) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // The stop event is checked first, so messages still queued when it is set are not
            // delivered.
            if (fds[0].revents & POLLIN) return;
            if ((fds[1].revents & POLLIN) && read(pair[1], buffer, sizeof buffer) > 0) arrived();
        }
    }
};

WaitingReadThread::WaitingReadThread(std::function<void()> arrived) : state_(std::make_unique<State>()) {
    state_->arrived = std::move(arrived);
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, state_->pair) != 0 ||
        (state_->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) < 0) {
        std::perror("bare read thread");
        std::exit(2);
    }
    // The thread starts last, once the callback and descriptors are set. It holds a plain pointer
    // to the state, which stays valid because the destructor joins before the state is freed.
    state_->thread = std::thread([state = state_.get()] { state->Read(); });
}

WaitingReadThread::~WaitingReadThread() {
    const uint64_t one = 1;
    // Adding one makes the eventfd readable, which wakes the poll that otherwise waits without a
    // limit.
    [[maybe_unused]] const ssize_t n = write(state_->wake, &one, sizeof one);
    state_->thread.join();
    close(state_->pair[0]);
    close(state_->pair[1]);
    close(state_->wake);
}

void WaitingReadThread::Send(std::span<const uint8_t> message) {
    // When the socket is full the message is dropped and the result ignored, so `arrived` is not
    // called for it.
    [[maybe_unused]] const ssize_t n =
        send(state_->pair[0], message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

namespace {
// 8 KiB of 8-byte reports between drains; a pipe holds 64 KiB.
constexpr uint64_t kDrainEvery = 1024;
}  // namespace

struct ReportSink::Ends {
    int fds[2] = {-1, -1};
    uint8_t drain[16384];
};

ReportSink::ReportSink() : ends_(std::make_unique<Ends>()) {
    if (pipe(ends_->fds) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
}

ReportSink::~ReportSink() {
    close(ends_->fds[0]);
    close(ends_->fds[1]);
}

bool ReportSink::Write(std::span<const uint8_t> report) {
    if (write(ends_->fds[1], report.data(), report.size()) != static_cast<ssize_t>(report.size())) return false;
    // After 1024 reports of 8 bytes, 8192 bytes wait in the pipe and one read takes them all.
    // Reports of up to 16 bytes still fit the 16384-byte drain buffer; longer ones would leave a
    // remainder each time.
    if (++written_ % kDrainEvery == 0 && read(ends_->fds[0], ends_->drain, sizeof ends_->drain) <= 0) std::abort();
    return true;
}

NullOutput::NullOutput() : handle_(open("/dev/null", O_WRONLY | O_CLOEXEC)) {}

NullOutput::~NullOutput() { close(static_cast<int>(handle_)); }

bool NullOutput::Write(std::string_view text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(static_cast<int>(handle_), text.data() + done, text.size() - done);
        if (n <= 0) return false;
        // A partial write resumes after the bytes already taken; empty text succeeds without a
        // write.
        done += static_cast<size_t>(n);
    }
    return true;
}

double TimeProgram(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The clock starts before the fork, so the figure covers creating the process, loading the
    // program and waiting for its exit.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips flushing the output buffers copied from the
        // parent, and status 127 becomes -1 there.
        _exit(127);
    }
    int status = 0;
    // The fork check comes first because waitpid with -1 would wait for any child. A program
    // killed by a signal also gives -1.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace qzdev::bench
