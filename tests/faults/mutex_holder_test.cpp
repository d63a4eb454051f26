// Another process of the same user holds the input mutex and is killed
// while it holds it: input is dropped while it holds it, and flows again
// once it is gone, as a wait on an abandoned mutex succeeds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "faults/fault_support.h"
#include "platform/named_mutex.h"
#include "support/process_pipe.h"

namespace qzdev::faults {
namespace {

using namespace std::chrono_literals;

// The input mutex's name in test programs (support/sim_fixture.cpp gives
// each process one of its own, so that test programs run side by side).
std::string InputMutexNameOfThisProcess() { return "QZDev_MtxInputCallback.test." + std::to_string(getpid()); }

TEST_F(FaultTest, InputFlowsAgainAfterAProcessHoldingTheInputMutexIsKilled) {
    const std::string name = InputMutexNameOfThisProcess();
    test::ProcessPipe toHolder, fromHolder;
    // Forked before the library starts any thread.
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Its own open of the mutex by name, as another program's would be.
        auto mutex = platform::OpenNamedMutex(name);
        if (!mutex || toHolder.Receive(kPatience) != 'L' || !mutex->lockFor(kPatience)) _exit(1);
        fromHolder.Send('H');
        for (;;) pause();  // holds it until killed
    }

    const platform::sim::SimDeviceId panel = bus().addDevice(LoadModel("zephal-v1.rec"));
    StartLibrary();
    ASSERT_TRUE(bus().queueInput(panel, MarkedReport(12, 1)));
    ASSERT_TRUE(Log().WaitFor(12, 0, 1));

    toHolder.Send('L');
    const bool held = fromHolder.Receive(kPatience) == 'H';
    if (!held) kill(holder, SIGKILL);
    ASSERT_TRUE(held);
    // Decoded, and dropped once the wait for the mutex gives up: the holder
    // has the library's own mutex.
    ASSERT_TRUE(bus().queueInput(panel, MarkedReport(12, 2)));
    EXPECT_TRUE(Eventually([] { return UnitAt(12, 0)->reportsParsed() == 2; }));
    EXPECT_EQ(Log().CountOf(12, 0), 1u);

    ASSERT_EQ(kill(holder, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // The next dispatch finds the holder dead, takes the mutex and repairs
    // it; the one after finds it in order.
    ASSERT_TRUE(bus().queueInput(panel, MarkedReport(12, 3)));
    EXPECT_TRUE(Log().WaitFor(12, 0, 2));
    ASSERT_TRUE(bus().queueInput(panel, MarkedReport(12, 4)));
    EXPECT_TRUE(Log().WaitFor(12, 0, 3));
    const std::vector<Delivered> records = Log().Entries();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_NE(records[1].record.find("switches=3"), std::string::npos) << records[1].record;
}

}  // namespace
}  // namespace qzdev::faults
