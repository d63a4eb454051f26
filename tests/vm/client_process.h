// A library client (library_client.cpp) run as a child process: commands
// go to its standard input, its answers ("@key=value" lines up to "@end")
// come back from its standard output, and its other lines (trace lines, and
// its standard error) go to the test's standard error.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace qzdev::vmtest {

using ClientAnswer = std::vector<std::pair<std::string, std::string>>;

// The values of `key` in an answer, in order.
std::vector<std::string> ValuesOf(const ClientAnswer& answer, const std::string& key);
// The first value of `key`; empty when there is none.
std::string ValueOf(const ClientAnswer& answer, const std::string& key);

// Runs argv[0] (a path) with the arguments, its output discarded, and
// waits for it; its exit status, or -1 when it could not run or was killed.
int RunQuietly(const std::vector<std::string>& argv);

class ClientProcess {
public:
    ClientProcess() = default;
    ~ClientProcess();  // ends the client (quit, then a kill after a wait)
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    // Starts argv[0] (a path) with the arguments; false with `error` set
    // when it cannot be started.
    bool start(const std::vector<std::string>& argv, std::string& error);
    // Sends one command and reads its answer; false with `error` set when
    // the client does not answer within `patience` or has ended.
    bool ask(const std::string& command, ClientAnswer& answer, std::chrono::milliseconds patience,
             std::string& error);
    // "quit", then waits up to `patience` for the client to end; its exit
    // status, or -1 when it had to be killed.
    int finish(std::chrono::milliseconds patience);

private:
    bool readLine(std::string& line, std::chrono::steady_clock::time_point deadline, std::string& error);

    pid_t pid_ = -1;
    int toClient_ = -1;
    int fromClient_ = -1;
    std::string buffer_;
};

}  // namespace qzdev::vmtest
