// Starting a program on Windows: CreateProcess with anonymous pipes for the
// standard streams, a command line quoted the way the C runtime splits it,
// and an environment block of the test's variables with the call's on top.
// The program gets a process group of its own, so that a console control
// event can be sent to it alone.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "support/program_run.h"

namespace qzdev::test {

namespace {

// One argument as the C runtime's command-line splitter reads it back:
// quoted when it holds a blank or a quote or is empty; backslashes doubled
// only where a quote follows them.
std::string Quoted(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) return word;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// The environment block: the test's own variables but those the call sets,
// then the call's; names compare without regard to case, as Windows' do.
std::string EnvironmentBlock(const ProgramCall& call) {
    std::string block;
    char* own = GetEnvironmentStringsA();
    for (const char* entry = own; entry != nullptr && *entry != '\0'; entry += std::strlen(entry) + 1) {
        const std::string_view text(entry);
        // Entries such as "=C:=C:\dir" keep their leading '='.
        const std::string_view name = text.substr(0, text.find('=', 1));
        bool replaced = false;
        for (const auto& [setName, value] : call.environment) replaced = replaced || SameName(setName, name);
        if (!replaced) block.append(text).push_back('\0');
    }
    if (own != nullptr) FreeEnvironmentStringsA(own);
    for (const auto& [name, value] : call.environment) block.append(name + "=" + value).push_back('\0');
    block.push_back('\0');
    return block;
}

std::runtime_error Failure(const char* step) {
    return std::runtime_error(std::string(step) + " failed with error " + std::to_string(GetLastError()));
}

// Two programs started at once would each inherit the other's pipe ends
// while they are inheritable: starts happen one at a time.
std::mutex startLock;

class WindowsChild final : public ChildProcess {
public:
    explicit WindowsChild(const ProgramCall& call) {
        std::lock_guard hold(startLock);
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE childInput = nullptr, childOutput = nullptr, childErrors = nullptr;
        const bool piped = CreatePipe(&childInput, &input_, &inheritable, 0) &&
                           CreatePipe(&outputs_[kOut], &childOutput, &inheritable, 0) &&
                           (call.errorsIntoOutput || CreatePipe(&outputs_[kErr], &childErrors, &inheritable, 0));
        if (!piped) {
            const std::runtime_error failure = Failure("CreatePipe");
            for (HANDLE theirs : {childInput, childOutput, childErrors}) CloseIfAny(theirs);
            Release();
            throw failure;
        }
        for (HANDLE own : {input_, outputs_[kOut], outputs_[kErr]}) {
            if (own != nullptr) SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
        }
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childInput;
        startup.hStdOutput = childOutput;
        startup.hStdError = call.errorsIntoOutput ? childOutput : childErrors;
        std::string commandLine = Quoted(call.program);
        for (const std::string& argument : call.arguments) commandLine += " " + Quoted(argument);
        std::string environment = EnvironmentBlock(call);
        const BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                            CREATE_NEW_PROCESS_GROUP, environment.data(), nullptr, &startup,
                                            &process_);
        const DWORD why = GetLastError();
        for (HANDLE theirs : {childInput, childOutput, childErrors}) CloseIfAny(theirs);
        if (!started) {
            // A program that ended before it ran may have said why (wine's
            // loader does); with no process left, the pipes end at once.
            std::string said;
            for (HANDLE own : {outputs_[kOut], outputs_[kErr]}) {
                char buffer[4096];
                DWORD n = 0;
                while (own != nullptr && ReadFile(own, buffer, sizeof buffer, &n, nullptr) && n > 0)
                    said.append(buffer, n);
            }
            Release();
            throw std::runtime_error("cannot start " + call.program + ": error " + std::to_string(why) +
                                     (said.empty() ? "" : "; it said: " + said));
        }
        CloseHandle(process_.hThread);
        process_.hThread = nullptr;
    }

    ~WindowsChild() override {
        Release();
        if (process_.hProcess != nullptr) CloseHandle(process_.hProcess);
    }

    bool HasErrorPipe() const override { return outputs_[kErr] != nullptr; }

    size_t Read(Output which, char* buffer, size_t size) override {
        DWORD n = 0;
        if (!ReadFile(outputs_[which], buffer, static_cast<DWORD>(size), &n, nullptr)) return 0;
        return n;
    }

    void CloseOutput(Output which) override { CloseOnce(outputs_[which]); }

    void WriteInputAndClose(const std::string& input) override {
        for (size_t at = 0; at < input.size();) {
            DWORD n = 0;
            if (!WriteFile(input_, input.data() + at, static_cast<DWORD>(input.size() - at), &n, nullptr) || n == 0)
                break;
            at += n;
        }
        CloseOnce(input_);
    }

    // Ctrl-C cannot be sent to one process group; Ctrl-Break can, and a
    // console program's handler takes both the same way. It goes through
    // the console the test and the program share: without one (a test run
    // by a service, or under wine) there is nothing to send it through.
    bool Interrupt() override { return GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process_.dwProcessId) != 0; }

    void Kill() override {
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 255);
    }

    int Wait() override {
        WaitForSingleObject(process_.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return static_cast<int>(code);
    }

private:
    static void CloseIfAny(HANDLE handle) {
        if (handle != nullptr) CloseHandle(handle);
    }
    static void CloseOnce(HANDLE& handle) {
        if (handle != nullptr) CloseHandle(handle);
        handle = nullptr;
    }
    void Release() {
        CloseOnce(input_);
        CloseOnce(outputs_[kOut]);
        CloseOnce(outputs_[kErr]);
    }

    HANDLE input_ = nullptr;
    HANDLE outputs_[2] = {nullptr, nullptr};
    PROCESS_INFORMATION process_{};
};

}  // namespace

const char* const ChildProcess::kLineEnd = "\r\n";

std::unique_ptr<ChildProcess> ChildProcess::Start(const ProgramCall& call) {
    return std::make_unique<WindowsChild>(call);
}

}  // namespace qzdev::test
