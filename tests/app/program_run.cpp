/*
 * Spawns ZEPHALCHK_PROGRAM with its two output streams on pipes and gathers what it writes in out_
 * and err_. ReadSome does the actual reading, Read repeats it until a condition, the end of both
 * streams or a deadline, and ReadUntil and Finish are built on Read. An id or descriptor of -1
 * means there is nothing to signal, reap or close, so Finish and ReadSome set that once they are
 * done with one.
 */
#include "app/program_run.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace zephalchk::test {

namespace {
constexpr auto kPatience = std::chrono::seconds(60);
}  // namespace

ProgramRun::ProgramRun(const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        // A name the caller gives is dropped here even when its value is empty, so {"DISPLAY", ""}
        // removes DISPLAY and no name is passed twice.
        if (environment.count(name) == 0) variables.push_back(variable);
    }
    for (const auto& [name, value] : environment)
        if (!value.empty()) variables.push_back(name + "=" + value);

    int out[2], err[2];
    if (pipe(out) != 0) return;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);

    // argv and envp only point into `arguments` and `variables`, which must stay unchanged until
    // posix_spawn returns.
    std::vector<char*> argv{const_cast<char*>(ZEPHALCHK_PROGRAM)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, ZEPHALCHK_PROGRAM, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // A pipe reports its end only when every write end is closed; kept open here, these would hold
    // Read until its deadline.
    close(out[1]);
    close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
}

ProgramRun::~ProgramRun() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) close(outFd_);
    if (errFd_ >= 0) close(errFd_);
}

bool ProgramRun::ReadSome(std::chrono::milliseconds wait) {
    // poll skips a negative descriptor and leaves its revents 0, so one stream can end before the
    // other.
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (outFd_ < 0 && errFd_ < 0) return false;
    const int ready = poll(fds, 2, static_cast<int>(wait.count()));
    if (ready < 0 && errno != EINTR) return false;
    const auto drain = [](int& fd, short revents, std::string& into) {
        // Any event counts, not just POLLIN: a hang-up may come alone, and the read then returns 0
        // and closes the stream.
        if (fd < 0 || revents == 0) return;
        char chunk[4096];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) {
            into.append(chunk, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            close(fd);
            fd = -1;
        }
    };
    drain(outFd_, fds[0].revents, out_);
    drain(errFd_, fds[1].revents, err_);
    return outFd_ >= 0 || errFd_ >= 0;
}

ProgramRun::Reading ProgramRun::Read(const std::function<bool(const std::string&)>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (!done(out_)) {
        if (std::chrono::steady_clock::now() >= giveUp) return Reading::GaveUp;
        if (!ReadSome(std::chrono::milliseconds(100))) return done(out_) ? Reading::Done : Reading::Ended;
    }
    return Reading::Done;
}

bool ProgramRun::ReadUntil(const std::function<bool(const std::string&)>& done) { return Read(done) == Reading::Done; }

void ProgramRun::Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
}

int ProgramRun::Finish() {
    // To the end of both streams, which the program closes as it ends.
    const bool ended = Read([](const std::string&) { return false; }) == Reading::Ended;
    // The streams were drained first because a child blocked on a full pipe would never exit.
    if (pid_ <= 0) return -1;
    if (!ended) kill(pid_, SIGKILL);  // it hangs
    int status = 0;
    waitpid(pid_, &status, 0);
    // Once reaped, the id may be reused, so Signal and the destructor must not touch it.
    pid_ = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zephalchk::test
