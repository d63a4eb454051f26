// A named mutex shared by every process of the same user, with a timed
// lock. A holder that dies leaves it usable: the next lock succeeds.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace qzdev::platform {

class NamedMutex {
public:
    virtual ~NamedMutex() = default;
    // True when the mutex was acquired within the timeout.
    virtual bool lockFor(std::chrono::milliseconds timeout) = 0;
    virtual void unlock() = 0;
};

// Opens (creating on first use) the mutex of that name; null on failure.
// The reason of a failure goes to the debug log; a later call tries afresh.
std::unique_ptr<NamedMutex> OpenNamedMutex(const std::string& name);

// Removes the object of that name from the system, for programs whose mutex
// nobody else uses (tests, benchmarks); a process that has it keeps it.
void RemoveNamedMutex(const std::string& name);

// A mutex of this process alone, with the same timed lock and the same
// recursion, destroyed with the object; null when the system has none to give.
std::unique_ptr<NamedMutex> MakeProcessMutex();

}  // namespace qzdev::platform
