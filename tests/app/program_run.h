// zephalchk run as a user runs it, as a child process whose standard output
// and error are read as they come.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zephalchk::test {

class ProgramRun {
public:
    // Starts the program with `arguments`; `environment` sets variables
    // (an empty value removes one) on top of this process's environment.
    ProgramRun(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment);
    ~ProgramRun();  // kills the program if it still runs
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool started() const { return pid_ > 0; }
    // Reads until `done(out)` holds or the program's output ends; false
    // then, or after a generous while.
    bool ReadUntil(const std::function<bool(const std::string& out)>& done);
    void Signal(int signal);
    // Reads everything left and waits for the end: the exit status, or -1
    // when a signal ended it (or it hung and was killed).
    int Finish();

    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

private:
    enum class Reading { Done, Ended, GaveUp };
    Reading Read(const std::function<bool(const std::string& out)>& done);
    // Reads what is there within `wait`; false when both streams ended.
    bool ReadSome(std::chrono::milliseconds wait);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::string out_;
    std::string err_;
};

}  // namespace zephalchk::test
