// The named mutex across processes: children are forked, and every step
// between the processes is ordered through pipes.
#include "platform/named_mutex.h"
#include "support/process_pipe.h"
#include "support/scratch_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <chrono>
#include <string>
#include <thread>

namespace qzdev::platform {
namespace {

using namespace std::chrono_literals;

// How long one process waits for the other's next step.
constexpr auto kStepPatience = 20s;

// Runs `body` in a child process and returns its pid; the child's exit
// status is 0 when the body returned true.
template <typename Body>
pid_t Fork(Body body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body() ? 0 : 1);
    return pid;
}

bool ExitedCleanly(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Without a runtime directory, as the tests below expect unless they give one.
class NamedMutexTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        name = "QZDevTest_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
        object = "/" + name + "." + std::to_string(geteuid());
        if (const char* dir = std::getenv("XDG_RUNTIME_DIR")) savedRuntimeDir = dir;
        unsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override {
        shm_unlink(object.c_str());
        if (savedRuntimeDir) setenv("XDG_RUNTIME_DIR", savedRuntimeDir->c_str(), 1);
    }

    std::string name;
    std::string object;  // the shared-memory object the mutex lives in
    std::optional<std::string> savedRuntimeDir;
};

bool ShmObjectExists(const std::string& object) {
    const int fd = shm_open(object.c_str(), O_RDONLY, 0);
    if (fd >= 0) close(fd);
    return fd >= 0;
}

TEST_F(NamedMutexTest, SerialisesTwoProcesses) {
    auto mutex = OpenNamedMutex(name);
    ASSERT_TRUE(mutex);
    auto* counter = static_cast<volatile long*>(
        mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(counter, MAP_FAILED);
    *counter = 0;
    constexpr long kRounds = 20000;
    auto work = [&] {
        for (long i = 0; i < kRounds; ++i) {
            if (!mutex->lockFor(1000ms)) return false;
            const long seen = *counter;  // a read-modify-write that the mutex alone keeps whole
            *counter = seen + 1;
            mutex->unlock();
        }
        return true;
    };
    const pid_t child = Fork(work);
    EXPECT_TRUE(work());
    EXPECT_TRUE(ExitedCleanly(child));
    EXPECT_EQ(*counter, 2 * kRounds);
    munmap(const_cast<long*>(counter), sizeof(long));
}

TEST_F(NamedMutexTest, TimesOutWhileAnotherProcessHoldsIt) {
    auto mutex = OpenNamedMutex(name);
    ASSERT_TRUE(mutex);
    test::ProcessPipe locked, release;
    const pid_t child = Fork([&] {
        auto own = OpenNamedMutex(name);  // the child's own open finds the same mutex
        if (!own || !own->lockFor(1000ms)) return false;
        locked.Send('L');
        release.Receive(kStepPatience);
        own->unlock();
        return true;
    });
    ASSERT_EQ(locked.Receive(kStepPatience), 'L');
    EXPECT_FALSE(mutex->lockFor(20ms));
    release.Send('R');
    ASSERT_TRUE(ExitedCleanly(child));
    EXPECT_TRUE(mutex->lockFor(1000ms));
    mutex->unlock();
}

TEST_F(NamedMutexTest, HolderThatDiedLeavesItToTheNextLocker) {
    auto mutex = OpenNamedMutex(name);
    ASSERT_TRUE(mutex);
    const pid_t child = Fork([&] { return mutex->lockFor(1000ms); });  // exits holding it
    ASSERT_TRUE(ExitedCleanly(child));
    EXPECT_TRUE(mutex->lockFor(1000ms));
    mutex->unlock();
    // Made consistent: usable again, by this process and by others.
    EXPECT_TRUE(mutex->lockFor(1000ms));
    mutex->unlock();
    EXPECT_TRUE(ExitedCleanly(Fork([&] {
        if (!mutex->lockFor(1000ms)) return false;
        mutex->unlock();
        return true;
    })));
}

TEST_F(NamedMutexTest, OwningThreadMayTakeItAgainOtherThreadsWait) {
    auto first = OpenNamedMutex(name);
    auto second = OpenNamedMutex(name);  // the same mutex
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->lockFor(1000ms));
    EXPECT_TRUE(second->lockFor(1000ms));
    bool otherThreadGotIt = true;
    std::thread([&] { otherThreadGotIt = second->lockFor(20ms); }).join();
    EXPECT_FALSE(otherThreadGotIt);
    second->unlock();
    first->unlock();
    std::thread([&] {
        otherThreadGotIt = second->lockFor(1000ms);
        if (otherThreadGotIt) second->unlock();
    }).join();
    EXPECT_TRUE(otherThreadGotIt);
}

TEST_F(NamedMutexTest, ObjectIsThisUsersAlone) {
    const mode_t oldMask = umask(0);  // the mode must not depend on the umask
    auto mutex = OpenNamedMutex(name);
    umask(oldMask);
    ASSERT_TRUE(mutex);
    struct stat st {};
    const int fd = shm_open(object.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fstat(fd, &st), 0);
    close(fd);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(NamedMutexTest, RefusesAnObjectOthersCouldReach) {
    struct Case {
        const char* name;
        mode_t mode;
        bool foreignOwner;
    };
    const Case cases[] = {
        {"readable by the group", 0640, false},
        {"writable by everyone", 0666, false},
        {"owned by another user", 0600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.foreignOwner && geteuid() != 0) continue;  // only root can give a file away
        SetUp();                                         // a fresh name per case
        const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(fchmod(fd, c.mode), 0);
        if (c.foreignOwner) {
            ASSERT_EQ(fchown(fd, 65534, 65534), 0);
        }
        close(fd);
        EXPECT_FALSE(OpenNamedMutex(name));
        TearDown();
    }
}

// A process that died while creating the object leaves it empty or
// zero-filled; the next one initialises it.
TEST_F(NamedMutexTest, InitialisesAnObjectLeftHalfMade) {
    for (const off_t size : {off_t{0}, off_t{4096}}) {
        SCOPED_TRACE(size);
        SetUp();
        const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        close(fd);
        auto mutex = OpenNamedMutex(name);
        ASSERT_TRUE(mutex);
        test::ProcessPipe locked, release;
        const pid_t child = Fork([&] {
            if (!mutex->lockFor(1000ms)) return false;
            locked.Send('L');
            release.Receive(kStepPatience);
            mutex->unlock();
            return true;
        });
        ASSERT_EQ(locked.Receive(kStepPatience), 'L');
        EXPECT_FALSE(mutex->lockFor(20ms));  // a working mutex, not zeroed memory
        release.Send('R');
        EXPECT_TRUE(ExitedCleanly(child));
        TearDown();
    }
}

TEST_F(NamedMutexTest, RefusesNamesThatCannotNameAnObject) {
    EXPECT_FALSE(OpenNamedMutex(""));
    EXPECT_FALSE(OpenNamedMutex("a/b"));
    EXPECT_FALSE(OpenNamedMutex(std::string(300, 'n')));
}

// The object lives in the user's runtime directory, which nobody else can
// write: another user cannot create it first. A directory that is not the
// user's private one leaves the shared-memory object.
TEST_F(NamedMutexTest, LivesInThePrivateRuntimeDirectoryWhenThereIsOne) {
    namespace fs = std::filesystem;
    const qzdev::test::ScratchFolder scratch;
    const fs::path& dir = scratch.path();
    struct Case {
        const char* name;
        std::string runtimeDir;
        bool inRuntimeDir;
        mode_t dirMode = 0700;
    };
    const Case cases[] = {
        {"private directory", dir.string(), true},
        {"directory others may enter", dir.string(), false, 0755},
        {"relative path", "run", false},
        {"no such directory", (dir / "gone").string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();  // a fresh name per case
        fs::permissions(dir, static_cast<fs::perms>(c.dirMode));
        setenv("XDG_RUNTIME_DIR", c.runtimeDir.c_str(), 1);
        const mode_t oldMask = umask(0);
        auto mutex = OpenNamedMutex(name);
        umask(oldMask);
        ASSERT_TRUE(mutex);
        ASSERT_TRUE(mutex->lockFor(1000ms));
        mutex->unlock();
        const fs::path file = dir / name;
        EXPECT_EQ(fs::exists(file), c.inRuntimeDir);
        EXPECT_EQ(ShmObjectExists(object), !c.inRuntimeDir);
        if (c.inRuntimeDir) {
            EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        }
        fs::remove(file);
        TearDown();
    }
}

// Another user pre-creates the shared-memory object: refused, as before, but
// the runtime directory's object is there to be had.
TEST_F(NamedMutexTest, ObjectSquattedInSharedMemoryIsAvoidedThroughTheRuntimeDirectory) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give an object away";
    const qzdev::test::ScratchFolder scratch;
    const std::string dir = scratch.path().string();
    const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchown(fd, 65534, 65534), 0);
    close(fd);
    EXPECT_FALSE(OpenNamedMutex(name));
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    EXPECT_TRUE(OpenNamedMutex(name));
}

TEST(ProcessMutex, OrdersThisProcesssThreadsWithATimedLock) {
    auto mutex = MakeProcessMutex();
    ASSERT_TRUE(mutex);
    ASSERT_TRUE(mutex->lockFor(1000ms));
    EXPECT_TRUE(mutex->lockFor(1000ms));  // the owner may take it again
    bool otherThreadGotIt = true;
    std::thread([&] { otherThreadGotIt = mutex->lockFor(20ms); }).join();
    EXPECT_FALSE(otherThreadGotIt);
    mutex->unlock();
    mutex->unlock();
    std::thread([&] {
        otherThreadGotIt = mutex->lockFor(1000ms);
        if (otherThreadGotIt) mutex->unlock();
    }).join();
    EXPECT_TRUE(otherThreadGotIt);
}

}  // namespace
}  // namespace qzdev::platform
