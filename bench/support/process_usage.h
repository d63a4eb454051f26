// What the process uses, read from the kernel and the allocator, and a way
// to measure in a fresh child process so that one measurement never inherits
// what another left behind (threads, freed heap, descriptors).
#pragma once

#include <functional>
#include <map>
#include <vector>

namespace qzdev::bench {

// CPU time of every thread of the process so far (user and system), seconds.
double ProcessCpuSeconds();
// Context switches of every thread of the process so far (voluntary +
// involuntary): each time a thread went to sleep or was put off a core.
long ProcessContextSwitches();
// What one thread has used so far, from /proc/self/task/<id>: context
// switches (each time it went to sleep or was put off a core) and time on a
// core in nanoseconds (the scheduler's own count, exact).
struct ThreadUsage {
    long switches = 0;
    long long cpuNanoseconds = 0;
};
std::map<int, ThreadUsage> ThreadUsages();

// Resident memory from /proc/self/smaps_rollup, which walks the page
// tables (exact, unlike the cached counters of statm), in bytes.
long ResidentBytes();
// Resident bytes of the anonymous read-write mappings as large as a thread's
// stack (the default size, RLIMIT_STACK, less its guard): the touched pages of the stacks of the
// threads made with the default attributes, each with its thread's control
// block and thread-local storage at the top.
long ThreadStackResidentBytes();
// Heap bytes handed out by malloc and not yet freed, over every arena (mallinfo2).
long HeapBytesInUse();
int OpenDescriptors();
int ThreadCount();

// Runs `measure` in a child process forked from this one and returns the
// numbers it produced; ends the program when the child fails. Call only
// while this process has a single thread.
std::vector<double> MeasureInChild(const std::function<std::vector<double>()>& measure);

}  // namespace qzdev::bench
