// A pipe between a test and a process it forks, one byte at a time: the
// two sides tell each other how far they got.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace qzdev::test {

class ProcessPipe {
public:
    ProcessPipe() {
        if (pipe(fds_) != 0) throw std::runtime_error("pipe failed");
    }
    ~ProcessPipe() {
        close(fds_[0]);
        close(fds_[1]);
    }
    ProcessPipe(const ProcessPipe&) = delete;
    ProcessPipe& operator=(const ProcessPipe&) = delete;

    void Send(char c) { (void)!write(fds_[1], &c, 1); }
    // The next byte, or 0 when none comes within `patience`.
    char Receive(std::chrono::milliseconds patience) {
        pollfd p{fds_[0], POLLIN, 0};
        char c = 0;
        if (poll(&p, 1, static_cast<int>(patience.count())) == 1 && read(fds_[0], &c, 1) == 1) return c;
        return 0;
    }

private:
    int fds_[2] = {-1, -1};
};

}  // namespace qzdev::test
