// The input mutex across processes: a holder in another process keeps it
// until it releases it, and one that ends without releasing leaves it to the
// next waiter, as an abandoned Windows mutex does.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/named_mutex.h"

namespace qzdev::platform {
namespace {

using std::chrono::milliseconds;

std::string Unique(const char* what) {
    return std::string("QZDev_MtxInputCallback.test.") + what + '.' + std::to_string(GetCurrentProcessId());
}

// The holder program beside this test program.
std::string HolderProgram() {
    char self[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    std::string path(self, n);
    return path.substr(0, path.find_last_of("\\/") + 1) + "named_mutex_holder.exe";
}

class Holder {
public:
    Holder(const std::string& mutexName, const char* mode)
        : ready_(CreateEventA(nullptr, TRUE, FALSE, (mutexName + ".ready").c_str())),
          release_(CreateEventA(nullptr, TRUE, FALSE, (mutexName + ".release").c_str())) {
        std::string command =
            '"' + HolderProgram() + "\" " + mutexName + ' ' + mutexName + ".ready " + mutexName + ".release " + mode;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        started_ =
            CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_);
    }
    ~Holder() {
        SetEvent(release_);
        if (started_) {
            WaitForSingleObject(process_.hProcess, 30000);
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
        CloseHandle(ready_);
        CloseHandle(release_);
    }

    // True once the holder has the mutex.
    bool holding() { return started_ && WaitForSingleObject(ready_, 30000) == WAIT_OBJECT_0; }
    void release() { SetEvent(release_); }
    // The holder's exit code once it has ended.
    DWORD ended() {
        WaitForSingleObject(process_.hProcess, 30000);
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

private:
    HANDLE ready_;
    HANDLE release_;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

TEST(NamedMutexAcrossProcesses, HolderKeepsItUntilItReleases) {
    const std::string name = Unique("held");
    auto mutex = OpenNamedMutex(name);
    ASSERT_NE(mutex, nullptr);
    Holder holder(name, "release");
    ASSERT_TRUE(holder.holding());

    EXPECT_FALSE(mutex->lockFor(milliseconds(200)));
    holder.release();
    EXPECT_TRUE(mutex->lockFor(milliseconds(10000)));
    mutex->unlock();
    EXPECT_EQ(holder.ended(), 0u);
}

TEST(NamedMutexAcrossProcesses, HolderThatEndsWithoutReleasingLeavesItToTheNextWaiter) {
    const std::string name = Unique("abandoned");
    auto mutex = OpenNamedMutex(name);
    ASSERT_NE(mutex, nullptr);
    Holder holder(name, "abandon");
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(holder.ended(), 0u);

    EXPECT_TRUE(mutex->lockFor(milliseconds(1000)));  // WAIT_ABANDONED
    mutex->unlock();
    // Afterwards it is an ordinary mutex again.
    EXPECT_TRUE(mutex->lockFor(milliseconds(0)));
    mutex->unlock();
}

}  // namespace
}  // namespace qzdev::platform
