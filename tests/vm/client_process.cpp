/*
 * Runs a client program as a child process and talks to it over two pipes: a command goes out as
 * one line, and the answer comes back as "@key=value" lines up to "@end". A client is started
 * first, then asked any number of times, then finished; asking or finishing without a running one
 * returns at once. Bytes that arrive beyond the current line wait in a buffer for the next read.
 * Beside this stand lookups by key in an answer and a way to run a helper with its output
 * discarded.
 */
#include "client_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qzdev::vmtest {

// A key may occur several times in an answer; the values keep the order in which they came.
std::vector<std::string> ValuesOf(const ClientAnswer& answer, const std::string& key) {
    std::vector<std::string> values;
    for (const auto& [k, v] : answer)
        if (k == key) values.push_back(v);
    return values;
}

// Takes the first match. A missing key and an empty value look the same to the caller.
std::string ValueOf(const ClientAnswer& answer, const std::string& key) {
    for (const auto& [k, v] : answer)
        if (k == key) return v;
    return {};
}

// Waits for the program and gives its exit status, 127 if it could not be started, or -1 if a
// signal ended it. The first word must be a path, since execv does not search PATH.
int RunQuietly(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execv(args[0], args.data());
        // _exit, not exit: the child must not flush output buffers copied from the parent.
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ClientProcess::~ClientProcess() { finish(std::chrono::seconds(20)); }

bool ClientProcess::start(const std::vector<std::string>& argv, std::string& error) {
    int in[2], out[2];
    // Close-on-exec, so that a later client (or a helper process the client
    // starts) holds no end of another client's pipes.
    if (pipe2(in, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        close(in[0]);
        close(in[1]);
        return false;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The copies made by dup2 do not close on exec, so these survive while the original pipe
        // ends go.
        dup2(in[0], 0);
        dup2(out[1], 1);
        // Its errors too: a Windows program under wine whose standard error
        // is a terminal writes terminal control sequences around them.
        dup2(out[1], 2);
        execv(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    // If the parent kept this end open, reading would not report the end of the client.
    close(out[1]);
    if (pid < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        close(in[1]);
        close(out[0]);
        return false;
    }
    pid_ = pid;
    toClient_ = in[1];
    fromClient_ = out[0];
    return true;
}

bool ClientProcess::readLine(std::string& line, std::chrono::steady_clock::time_point deadline,
                             std::string& error) {
    for (;;) {
        const size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            line = buffer_.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            buffer_.erase(0, end + 1);
            return true;
        }
        // Whole milliseconds only: a rest below one counts as time run out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            error = "no answer in time";
            return false;
        }
        pollfd p{fromClient_, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            error = std::string("poll: ") + std::strerror(errno);
            return false;
        }
        if (ready <= 0) continue;
        char chunk[4096];
        const ssize_t n = read(fromClient_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "the client ended";
            return false;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

bool ClientProcess::ask(const std::string& command, ClientAnswer& answer, std::chrono::milliseconds patience,
                        std::string& error) {
    answer.clear();
    if (pid_ < 0) {
        error = "the client is not running";
        return false;
    }
    const std::string text = command + "\n";
    if (write(toClient_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        error = std::string("writing to the client: ") + std::strerror(errno);
        return false;
    }
    // One deadline covers the whole answer, so trace lines cannot extend it.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::string line;
    for (;;) {
        if (!readLine(line, deadline, error)) {
            error = "'" + command + "': " + error;
            return false;
        }
        if (line == "@end") return true;
        const size_t equals = line.find('=');
        if (line.rfind('@', 0) == 0 && equals != std::string::npos)
            answer.emplace_back(line.substr(1, equals - 1), line.substr(equals + 1));
        else  // the library's trace lines
            std::fprintf(stderr, "client: %s\n", line.c_str());
    }
}

int ClientProcess::finish(std::chrono::milliseconds patience) {
    if (pid_ < 0) return -1;
    ClientAnswer ignored;
    std::string error;
    const bool quit = ask("quit", ignored, patience, error);
    close(toClient_);
    close(fromClient_);
    // A process descriptor becomes readable when the client has ended.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    // A client that did not answer "quit" gets no further time and is killed below if still
    // running.
    if (quit && ended >= 0) {
        pollfd p{ended, POLLIN, 0};
        poll(&p, 1, static_cast<int>(patience.count()));
    }
    if (ended >= 0) close(ended);
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) {
        kill(pid_, SIGKILL);
        // Waits again after the kill so that no zombie remains.
        waitpid(pid_, &status, 0);
        status = -1;
    } else {
        status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_ = -1;
    return status;
}

}  // namespace qzdev::vmtest
