/*
 * Reads the process's CPU time, memory, handles and threads through Win32 queries, and runs
 * measurements by starting the same program again. The thread figures share one walk over a system
 * snapshot, and the times share one conversion from FILETIME. In a child measurement, Run starts
 * the program with a marker, the argument and a pipe handle on its command line. The
 * ChildMeasurement constructor in the new process recognises them, measures, writes a count and
 * the doubles to that handle and exits. This is why it has to be constructed before main does
 * other work.
 */
#include "support/process_usage.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qzdev::bench {

namespace {

// The command line's first argument that marks a measuring child; the
// argument and the inherited handle to write the numbers to follow it.
constexpr const char* kChildFlag = "--measure-in-child";

long long Hundreds(const FILETIME& time) {
    // Joins the two 32-bit halves into one count of 100 ns units: high 1 and low 5 give
    // 4294967301.
    return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

bool WriteAll(HANDLE handle, const void* data, size_t size) {
    DWORD written = 0;
    return WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

bool ReadAll(HANDLE handle, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        DWORD read = 0;
        // A pipe read may return less than was asked for, so the loop collects the rest. When the
        // last write end is closed the read fails, which turns a child's early death into false
        // instead of an endless wait.
        if (!ReadFile(handle, p, static_cast<DWORD>(size), &read, nullptr) || read == 0) return false;
        p += read;
        size -= read;
    }
    return true;
}

// Calls `each` with the id of every thread of this process.
template <class Each>
void ForEachThread(Each each) {
    // A thread snapshot covers the whole system whatever process id is passed, hence the owner
    // check in the loop.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self) each(entry.th32ThreadID);
    }
    CloseHandle(snapshot);
}

}  // namespace

double ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    // In units of 100 ns, a sum of 15625000 is 1.5625 seconds.
    return static_cast<double>(Hundreds(kernel) + Hundreds(user)) * 1e-7;
}

// Windows keeps a count of each thread's context switches, but gives it only
// through its performance counters and a reserved field of
// NtQuerySystemInformation's thread records; wine keeps none.
long ProcessContextSwitches() { return -1; }

std::map<int, ThreadUsage> ThreadUsages() {
    std::map<int, ThreadUsage> usages;
    ForEachThread([&](DWORD id) {
        // The entry is made before the thread is opened, so a thread that cannot be opened still
        // appears, with -1 switches and 0 CPU time.
        ThreadUsage& usage = usages[static_cast<int>(id)];
        usage.switches = -1;
        const HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, id);
        if (thread == nullptr) return;
        FILETIME created, exited, kernel, user;
        // The times are in 100 ns units, so 156250 of them become 15625000 ns.
        if (GetThreadTimes(thread, &created, &exited, &kernel, &user))
            usage.cpuNanoseconds = (Hundreds(kernel) + Hundreds(user)) * 100;
        CloseHandle(thread);
    });
    return usages;
}

int CurrentThreadId() { return static_cast<int>(GetCurrentThreadId()); }

long ResidentBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return static_cast<long>(counters.WorkingSetSize);
}

long ThreadStackResidentBytes() {
    // The regions of one reservation follow each other; a reservation with
    // a guard page among them is a thread's stack, and its committed pages
    // are the ones the thread has touched.
    long total = 0;
    const char* address = nullptr;
    const void* reservation = nullptr;
    long committed = 0;
    bool guarded = false;
    MEMORY_BASIC_INFORMATION region{};
    for (;;) {
        // Walks the address space upwards from 0. VirtualQuery fails past the last address a
        // program can use, and that ends the loop.
        const bool more = VirtualQuery(address, &region, sizeof region) == sizeof region;
        // Whether a reservation is a stack is known only once all its regions have been seen, so
        // its sum is added when the next one begins or the walk ends. One with a guard page and 12
        // KiB of touched pages adds 12 KiB; one without a guard page adds nothing.
        if (!more || region.AllocationBase != reservation) {
            if (guarded) total += committed;
            if (!more) break;
            reservation = region.AllocationBase;
            committed = 0;
            guarded = false;
        }
        if (region.State == MEM_COMMIT) {
            // Guard pages are committed as well, so they are tested first and stay out of the sum.
            if (region.Protect & PAGE_GUARD) guarded = true;
            else if (region.Protect & PAGE_READWRITE) committed += static_cast<long>(region.RegionSize);
        }
        address = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    }
    return total;
}

long HeapBytesInUse() {
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(256, heaps);
    long total = 0;
    for (DWORD i = 0; i < count && i < 256; ++i) {
        // Keeps other threads from allocating or freeing in this heap during the walk, which would
        // otherwise step through a changing list.
        if (!HeapLock(heaps[i])) continue;
        // A zeroed entry tells HeapWalk to begin at the first block; each call then continues from
        // the entry it filled last.
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += static_cast<long>(entry.cbData);
        }
        HeapUnlock(heaps[i]);
    }
    return total;
}

int OpenDescriptors() {
    DWORD count = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<int>(count) : 0;
}

int ThreadCount() {
    int count = 0;
    ForEachThread([&](DWORD) { ++count; });
    return count;
}

ChildMeasurement::ChildMeasurement(int argc, char** argv, Measure measure) : measure_(measure) {
    // A normal start returns here and main goes on. A measuring child has exactly four arguments,
    // counting the program's name, and never leaves this constructor.
    if (argc != 4 || std::strcmp(argv[1], kChildFlag) != 0) return;
    const long argument = std::strtol(argv[2], nullptr, 10);
    // An inherited handle has the same value in the child as in the parent, so it can travel as a
    // decimal number.
    const HANDLE parent = reinterpret_cast<HANDLE>(static_cast<intptr_t>(std::strtoll(argv[3], nullptr, 10)));
    const std::vector<double> values = measure_(argument);
    const size_t count = values.size();
    const bool ok = WriteAll(parent, &count, sizeof count) && WriteAll(parent, values.data(), count * sizeof(double));
    CloseHandle(parent);
    std::exit(ok ? 0 : 3);  // exit: the atexit handlers clean up
}

std::vector<double> ChildMeasurement::Run(long argument) const {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    // Both ends are created inheritable, then the read end is taken back, so that the child
    // receives only the write end.
    if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0) || !SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0)) {
        std::fprintf(stderr, "CreatePipe failed (error %lu)\n", GetLastError());
        std::exit(2);
    }
    char program[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    // A return value equal to the buffer's size means that the path was cut off.
    if (length == 0 || length == MAX_PATH) {
        std::fprintf(stderr, "GetModuleFileNameA failed\n");
        std::exit(2);
    }
    // With argument 8 and handle value 120, the text after the quoted program path is
    // "--measure-in-child 8 120", the order in which the constructor reads it.
    std::string commandLine = std::string("\"") + program + "\" " + kChildFlag + ' ' + std::to_string(argument) + ' ' +
                              std::to_string(reinterpret_cast<intptr_t>(writeEnd));
    std::fflush(nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessA(program, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
        std::fprintf(stderr, "CreateProcessA failed (error %lu)\n", GetLastError());
        std::exit(2);
    }
    CloseHandle(writeEnd);  // the child's copy is the one left: its exit ends the pipe
    std::vector<double> values;
    size_t count = 0;
    // The pipe is emptied before the wait for the process, so a child blocked on a full pipe
    // cannot hold up both sides. A count of 1024 or more is refused and leaves values empty.
    if (ReadAll(readEnd, &count, sizeof count) && count < 1024) {
        values.resize(count);
        if (!ReadAll(readEnd, values.data(), count * sizeof(double))) values.clear();
    }
    CloseHandle(readEnd);
    DWORD status = 1;
    WaitForSingleObject(child.hProcess, INFINITE);
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    // Catches a child that failed and also one whose numbers did not all arrive: values is then
    // empty while count is not 0.
    if (status != 0 || values.size() != count) {
        std::fprintf(stderr, "a measuring child process failed (status %lu)\n", status);
        std::exit(2);
    }
    return values;
}

}  // namespace qzdev::bench
