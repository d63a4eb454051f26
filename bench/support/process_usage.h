// What the process uses, read from the system and the allocator, and a way
// to measure in a fresh child process so that one measurement never inherits
// what another left behind (threads, freed heap, handles). Each system has
// its own implementation under support/platform/, of the same kind on both:
// the kernel's own counts (POSIX: /proc and getrusage; Windows:
// GetProcessTimes, GetThreadTimes, GetProcessMemoryInfo and a heap walk).
#pragma once

#include <map>
#include <vector>

namespace qzdev::bench {

// CPU time of every thread of the process so far (user and system), seconds.
double ProcessCpuSeconds();
// Context switches of every thread of the process so far (voluntary +
// involuntary): each time a thread went to sleep or was put off a core.
// -1 where it is not read (Windows: only its performance counters have it).
long ProcessContextSwitches();
// What one thread has used so far: context switches (each time it went to
// sleep or was put off a core; -1 where it cannot be read) and time on
// a core in nanoseconds (POSIX: the scheduler's own count, exact; Windows:
// the thread's times, counted in clock ticks).
struct ThreadUsage {
    long switches = 0;
    long long cpuNanoseconds = 0;
};
std::map<int, ThreadUsage> ThreadUsages();
// The calling thread's id, as ThreadUsages keys it.
int CurrentThreadId();

// Resident memory in bytes (POSIX: /proc/self/smaps_rollup, which walks the
// page tables; Windows: the working set).
long ResidentBytes();
// Resident bytes of the stacks of the threads made with the default
// attributes (POSIX: the anonymous read-write mappings as large as a default
// stack; Windows: the committed pages of every reservation with a stack's
// guard page, which grows one page at a time as the stack is touched).
long ThreadStackResidentBytes();
// Heap bytes handed out and not yet freed (POSIX: mallinfo2 over every
// arena; Windows: a walk of the process's heaps).
long HeapBytesInUse();
// Open descriptors (Windows: handles).
int OpenDescriptors();
int ThreadCount();

// A measurement made in a fresh child process of this program. Construct it
// first thing in main, while the process has one thread: when this process
// is such a child (POSIX: a fork of the parent; Windows: the program started
// again with a command line that says so), the constructor runs the
// measurement, hands its numbers to the parent and ends the process.
class ChildMeasurement {
public:
    using Measure = std::vector<double> (*)(long argument);
    ChildMeasurement(int argc, char** argv, Measure measure);

    // Runs `measure(argument)` in a child process and returns the numbers it
    // produced; ends the program when the child fails. Call only while this
    // process has a single thread.
    std::vector<double> Run(long argument) const;

private:
    Measure measure_;
};

}  // namespace qzdev::bench
