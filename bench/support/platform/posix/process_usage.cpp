/*
 * Takes the process's CPU time, context switches, memory, descriptors and threads from the
 * kernel's clocks, text files under /proc and the allocator, and runs measurements in forked
 * children. The /proc readers rest on two helpers, one picking a number out of a "key: value" file
 * and one listing a directory. Nothing is kept between calls, so a caller who wants the cost of an
 * operation subtracts two readings. For a child measurement, the child sends a count and then that
 * many doubles through a pipe, and the parent drains the pipe before it waits for the exit status.
 */
#include "support/process_usage.h"

#include <dirent.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace qzdev::bench {

namespace {

// The number after `key` in a "key: value" file, or -1.
long FieldOf(const std::string& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // The key must stand at the start of the line, so "voluntary_ctxt_switches:" does not
        // match inside "nonvoluntary_ctxt_switches:". strtol skips the blanks after the key and
        // stops at a unit such as kB.
        if (line.compare(0, key.size(), key) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
    }
    return -1;
}

std::vector<std::string> Entries(const char* directory) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory)) {
        while (const dirent* entry = readdir(dir)) {
            // Skips "." and "..", which would otherwise count as entries.
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        }
        closedir(dir);
    }
    return names;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // A pipe may take only part of the data, so the loop goes on from where the last write
        // stopped. A size of 0 succeeds without a call, which an empty vector relies on.
        const ssize_t n = write(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long ProcessContextSwitches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

std::map<int, ThreadUsage> ThreadUsages() {
    std::map<int, ThreadUsage> usages;
    for (const std::string& tid : Entries("/proc/self/task")) {
        const std::string task = "/proc/self/task/" + tid;
        ThreadUsage& usage = usages[std::atoi(tid.c_str())];
        usage.switches = FieldOf(task + "/status", "voluntary_ctxt_switches:") +
                         FieldOf(task + "/status", "nonvoluntary_ctxt_switches:");
        std::ifstream schedstat(task + "/schedstat");  // "<ns on a core> <ns waiting> <slices>"
        schedstat >> usage.cpuNanoseconds;
    }
    return usages;
}

int CurrentThreadId() { return static_cast<int>(gettid()); }

long ResidentBytes() { return FieldOf("/proc/self/smaps_rollup", "Rss:") * 1024; }

long ThreadStackResidentBytes() {
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    const long stackKiB = static_cast<long>(limit.rlim_cur / 1024);
    // The guard page(s) at the low end are a mapping of their own.
    constexpr long kGuardKiB = 64;
    std::ifstream in("/proc/self/smaps");
    std::string line;
    bool anonymous = false;
    long sizeKiB = 0, total = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // A mapping's header has its first colon in the device field, after the first space, while
        // in lines such as "Anonymous:" the colon comes before any space. The hex digit alone
        // would not tell them apart, since "A" is one too.
        if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') != std::string::npos &&
            line.find(':') > line.find(' ')) {
            // "start-end perms offset dev inode [path]": anonymous when the inode is 0 and no path follows.
            char perms[8] = {};
            unsigned long inode = 1;
            char path[2] = {};
            // Skipped fields do not count, so 3 means a path was found and 2 means the line ended
            // after the inode. The main thread's stack carries the path [stack] and is left out
            // this way.
            const int fields = std::sscanf(line.c_str(), "%*s %7s %*s %*s %lu %1s", perms, &inode, path);
            anonymous = fields == 2 && inode == 0 && perms[0] == 'r' && perms[1] == 'w';
            sizeKiB = 0;
        } else if (line.compare(0, 5, "Size:") == 0) {
            // Size comes before Rss within a mapping, so the size is known when the Rss line is
            // judged. With an 8 MiB stack limit, stackKiB is 8192 and mappings of 8128 to 8192 KiB
            // are counted.
            sizeKiB = std::strtol(line.c_str() + 5, nullptr, 10);
        } else if (line.compare(0, 4, "Rss:") == 0 && anonymous && sizeKiB <= stackKiB &&
                   sizeKiB >= stackKiB - kGuardKiB) {
            total += std::strtol(line.c_str() + 4, nullptr, 10);
        }
    }
    return total * 1024;
}

long HeapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    // Large blocks that malloc maps on their own are not in uordblks, so hblkhd is added.
    return static_cast<long>(info.uordblks + info.hblkhd);
}

int OpenDescriptors() { return static_cast<int>(Entries("/proc/self/fd").size()) - 1; }  // less the listing's own

int ThreadCount() { return static_cast<int>(FieldOf("/proc/self/status", "Threads:")); }

// The command line is not needed here: a forked child already has measure_ and the argument in its
// copy of the memory.
ChildMeasurement::ChildMeasurement(int, char**, Measure measure) : measure_(measure) {}

std::vector<double> ChildMeasurement::Run(long argument) const {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    std::fflush(nullptr);  // or the child would print what is buffered a second time
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(2);
    }
    if (child == 0) {
        close(pipeFds[0]);
        const std::vector<double> values = measure_(argument);
        const size_t count = values.size();
        const bool ok =
            WriteAll(pipeFds[1], &count, sizeof count) && WriteAll(pipeFds[1], values.data(), count * sizeof(double));
        close(pipeFds[1]);
        std::exit(ok ? 0 : 3);  // exit, not _exit: the atexit handlers clean up
    }
    // While the parent held a write end of its own, its reads would never see end of file if the
    // child died early.
    close(pipeFds[1]);
    std::vector<double> values;
    size_t count = 0;
    // At most 1023 numbers are accepted. A larger count leaves values empty, so the size
    // comparison at the end fails.
    if (read(pipeFds[0], &count, sizeof count) == sizeof count && count < 1024) {
        values.resize(count);
        char* p = reinterpret_cast<char*>(values.data());
        size_t left = count * sizeof(double);
        while (left > 0) {
            const ssize_t n = read(pipeFds[0], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<size_t>(n);
        }
        // If 3 doubles were announced and only 2 arrived, left is 8 and the vector is emptied, so
        // 0 != 3 reports the failure.
        if (left != 0) values.clear();
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || values.size() != count) {
        std::fprintf(stderr, "a measuring child process failed (status %d)\n", status);
        std::exit(2);
    }
    return values;
}

}  // namespace qzdev::bench
