// Idle cost: the CPU time per second, and the wake-ups per second, of a
// process whose units are all idle (no input, nothing queued), with every
// one of the 244 slots filled and with one unit, against the same process
// doing nothing. Each case runs in a fresh child process, and only after
// every unit's read thread has entered its first read.
//
// An idle unit should cost no CPU: its read thread sleeps in poll() without
// a timeout and its write thread on its semaphore. Two counts show it:
// - the process's CPU clock (CLOCK_PROCESS_CPUTIME_ID), as a user would
//   read it; it includes the main thread that sleeps through the window and
//   reads the clock, and reading it sums every thread of the process, which
//   with hundreds of threads costs tens of microseconds itself;
// - the CPU time and context switches of each thread other than the main
//   thread (the scheduler's counts in /proc/self/task), which are exactly 0
//   for a thread that never woke, and tell a short periodic wake-up apart
//   from none at all.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "qzdev.h"
#include "support/figures.h"
#include "support/process_usage.h"
#include "support/sim_units.h"

namespace {

using namespace qzdev::bench;

constexpr std::chrono::seconds kWindow{5};
// Once every unit reads, the write threads and the Slim units' opens may
// still be finishing; they are left this long before the window starts.
constexpr std::chrono::milliseconds kSettle{300};

int OnInput(int, uint16_t, const void*) { return 0; }

struct Idle {
    double processCpuMicrosecondsPerSecond = 0;
    double processWakeupsPerSecond = 0;
    double unitThreadsCpuMicrosecondsPerSecond = 0;  // every thread but the main one
    double unitThreadsWakeupsPerSecond = 0;
    double unitThreadsThatWoke = 0;
    double unitThreads = 0;
};

// Measures the calling process over the window while its main thread sleeps.
Idle MeasureWindow() {
    const int mainThread = CurrentThreadId();
    const auto before = ThreadUsages();
    const double cpu0 = ProcessCpuSeconds();
    const long switches0 = ProcessContextSwitches();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kWindow);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu1 = ProcessCpuSeconds();
    const long switches1 = ProcessContextSwitches();
    const auto after = ThreadUsages();

    Idle idle;
    idle.processCpuMicrosecondsPerSecond = (cpu1 - cpu0) * 1e6 / seconds;
    // -1: the system counts no wake-ups for a program to read.
    const bool counted = switches0 >= 0;
    idle.processWakeupsPerSecond = counted ? static_cast<double>(switches1 - switches0) / seconds : -1;
    long long cpuNanoseconds = 0;
    long switches = 0;
    for (const auto& [tid, usage] : after) {
        const auto was = before.find(tid);
        if (tid == mainThread || was == before.end()) continue;
        ++idle.unitThreads;
        cpuNanoseconds += usage.cpuNanoseconds - was->second.cpuNanoseconds;
        switches += usage.switches - was->second.switches;
        if (usage.switches != was->second.switches || usage.cpuNanoseconds != was->second.cpuNanoseconds)
            ++idle.unitThreadsThatWoke;
    }
    idle.unitThreadsCpuMicrosecondsPerSecond = static_cast<double>(cpuNanoseconds) / 1e3 / seconds;
    idle.unitThreadsWakeupsPerSecond = counted ? static_cast<double>(switches) / seconds : -1;
    return idle;
}

// In a child process: `units` idle units (0: none, and no library either).
std::vector<double> MeasureIdle(long units) {
    Idle idle;
    if (units == 0) {
        idle = MeasureWindow();
    } else {
        UsePrivateInputMutex();
        SimulatedUnits sim(SlotFillingModels(static_cast<size_t>(units)));
        QZDEV_Init(nullptr);
        QZDEV_SetInputCallback(OnInput);
        if (!sim.WaitForReaders(std::chrono::seconds(30))) {
            std::fprintf(stderr, "not every unit started reading\n");
            std::exit(2);
        }
        std::this_thread::sleep_for(kSettle);
        idle = MeasureWindow();
    }
    return {
        idle.processCpuMicrosecondsPerSecond, idle.processWakeupsPerSecond, idle.unitThreadsCpuMicrosecondsPerSecond,
        idle.unitThreadsWakeupsPerSecond,     idle.unitThreadsThatWoke,     idle.unitThreads};
}

Idle InChild(const ChildMeasurement& child, long units) {
    const std::vector<double> v = child.Run(units);
    return Idle{v[0], v[1], v[2], v[3], v[4], v[5]};
}

// A count as text; "n/a" for one the system does not keep (-1).
std::string Count(double value) { return value < 0 ? std::string("n/a") : Number(value); }

void PrintCase(const char* what, const Idle& idle) {
    std::printf(
        "%-28s process: CPU %7s us/s, wake-ups %4s /s | the units' threads: "
        "CPU %5s us/s, wake-ups %4s /s, %3.0f of %3.0f ran\n",
        what, Number(idle.processCpuMicrosecondsPerSecond).c_str(), Count(idle.processWakeupsPerSecond).c_str(),
        Number(idle.unitThreadsCpuMicrosecondsPerSecond).c_str(), Count(idle.unitThreadsWakeupsPerSecond).c_str(),
        idle.unitThreadsThatWoke, idle.unitThreads);
}

}  // namespace

int main(int argc, char** argv) {
    const ChildMeasurement child(argc, argv, MeasureIdle);
    std::printf("bench_idle_cpu: idle units, a %lld s window per case\n", static_cast<long long>(kWindow.count()));
    const Idle nothing = InChild(child, 0);
    const Idle one = InChild(child, 1);
    const Idle all = InChild(child, 244);
    PrintCase("process doing nothing", nothing);
    PrintCase("1 idle unit", one);
    PrintCase("244 idle units (every slot)", all);

    const std::string baseline = "process doing nothing";
    PrintFigure("idle process CPU, 244 units", all.processCpuMicrosecondsPerSecond,
                nothing.processCpuMicrosecondsPerSecond, "us/s", baseline);
    PrintFigure("idle process CPU, 1 unit", one.processCpuMicrosecondsPerSecond,
                nothing.processCpuMicrosecondsPerSecond, "us/s", baseline);
    const bool wakeupsCounted = all.processWakeupsPerSecond >= 0;
    if (wakeupsCounted) {
        PrintFigure("idle process wake-ups, 244 units", all.processWakeupsPerSecond, nothing.processWakeupsPerSecond,
                    "/s", baseline);
        PrintNote("the units' own threads, 244 units: " + Number(all.unitThreadsCpuMicrosecondsPerSecond) +
                  " us of CPU and " + Number(all.unitThreadsWakeupsPerSecond) + " wake-ups per second in all (" +
                  Number(all.unitThreadsCpuMicrosecondsPerSecond / 244) + " us/s per unit)");
    } else {
        PrintNote("wake-ups: not counted on this system (only its performance counters have them)");
        PrintNote("the units' own threads, 244 units: " + Number(all.unitThreadsCpuMicrosecondsPerSecond) +
                  " us of CPU per second in all, as the system charges it in clock ticks");
    }
    PrintNote(
        "the process's CPU beyond that is its main thread's, which sleeps through the window and reads the "
        "process clock (which sums the time of every thread: the more threads, the dearer)");
    const bool quiet = all.unitThreadsThatWoke == 0 && one.unitThreadsThatWoke == 0;
    PrintNote(quiet ? (wakeupsCounted ? "an idle unit costs no CPU: none of the units' threads ran during the window"
                                      : "none of the units' threads was charged CPU time during the window "
                                        "(a short wake-up within a clock tick would not show)")
                    : "an idle unit DOES cost CPU: " + Number(all.unitThreadsThatWoke) +
                          " of the units' threads ran during the window");
    return 0;
}
