// Starting a program on POSIX systems: fork and exec with pipes for the
// standard streams; the environment is built before the fork, so the child
// only duplicates descriptors and execs.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "support/program_run.h"

// Forks a child whose standard streams sit on pipes and gives the parent blocking calls on the
// other ends. The constructor does all the starting; afterwards RunningProgram calls Read from one
// thread per output and WriteInputAndClose from another, so each descriptor has a single user at a
// time. Wait comes after those threads are joined, and shares the record of the process's end with
// Kill through waitLock_ and reaped_.
extern char** environ;

namespace qzdev::test {

namespace {

// A pipe whose both ends are closed on exec, so that no other child started
// meanwhile holds it open.
void MakePipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
}

// -1 marks a closed descriptor, so a repeated call does nothing; closing the old number again
// could hit a descriptor opened since.
void CloseOnce(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

class PosixChild final : public ChildProcess {
public:
    explicit PosixChild(const ProgramCall& call) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            const std::string_view name = text.substr(0, text.find('='));
            bool replaced = false;
            for (const auto& [setName, value] : call.environment) replaced = replaced || setName == name;
            if (!replaced) environment.emplace_back(text);
        }
        for (const auto& [name, value] : call.environment) environment.push_back(name + "=" + value);
        std::vector<char*> envp;
        // The pointers are taken once the vector has stopped growing, since growth could move the
        // strings they point into.
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> words{call.program};
        words.insert(words.end(), call.arguments.begin(), call.arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);

        int input[2], output[2], errors[2] = {-1, -1};
        MakePipe(input);
        MakePipe(output);
        if (!call.errorsIntoOutput) MakePipe(errors);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(input[0], 0);
            dup2(output[1], 1);
            dup2(call.errorsIntoOutput ? output[1] : errors[1], 2);
            // An ignored signal stays ignored across exec, and WriteInputAndClose ignores SIGPIPE
            // in the test process; without this reset a later child would not be ended by writing
            // to a closed output.
            signal(SIGPIPE, SIG_DFL);
            environ = envp.data();
            execvp(argv[0], argv.data());
            // Reached only when exec failed; _exit skips the exit handlers and buffered output
            // copied from the test.
            _exit(127);
        }
        // While the parent held a write end, Read would never see the end of that output.
        close(input[0]);
        close(output[1]);
        if (errors[1] >= 0) close(errors[1]);
        input_ = input[1];
        outputs_[kOut] = output[0];
        outputs_[kErr] = errors[0];
        if (pid_ < 0) {
            CloseOnce(input_);
            CloseOnce(outputs_[kOut]);
            CloseOnce(outputs_[kErr]);
            throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
        }
    }

    ~PosixChild() override {
        CloseOnce(input_);
        CloseOnce(outputs_[kOut]);
        CloseOnce(outputs_[kErr]);
    }

    bool HasErrorPipe() const override { return outputs_[kErr] >= 0; }

    // A failed read counts as the end, so Collect stops; an interrupted one is tried again.
    size_t Read(Output which, char* buffer, size_t size) override {
        for (;;) {
            const ssize_t n = read(outputs_[which], buffer, size);
            if (n >= 0) return static_cast<size_t>(n);
            if (errno != EINTR) return 0;
        }
    }

    void CloseOutput(Output which) override { CloseOnce(outputs_[which]); }

    void WriteInputAndClose(const std::string& input) override {
        // A program that ends without reading its input must not end the test.
        signal(SIGPIPE, SIG_IGN);
        for (size_t at = 0; at < input.size();) {
            const ssize_t n = write(input_, input.data() + at, input.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        CloseOnce(input_);
    }

    bool Interrupt() override { return kill(pid_, SIGINT) == 0; }

    // Once reaped, the process ID may belong to another process, hence the check. Wait holds the
    // lock while it blocks, so a Kill meant to cut a program short must come before it.
    void Kill() override {
        std::lock_guard hold(waitLock_);
        if (!reaped_) kill(pid_, SIGKILL);
    }

    int Wait() override {
        std::lock_guard hold(waitLock_);
        if (reaped_) return status_;
        int raw = 0;
        while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        // An exit(3) gives 3, an end by SIGKILL gives -1.
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status_;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int outputs_[2] = {-1, -1};
    std::mutex waitLock_;
    bool reaped_ = false;
    int status_ = -1;
};

}  // namespace

const char* const ChildProcess::kLineEnd = "\n";

std::unique_ptr<ChildProcess> ChildProcess::Start(const ProgramCall& call) {
    return std::make_unique<PosixChild>(call);
}

}  // namespace qzdev::test
