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
std::unique_ptr<NamedMutex> OpenNamedMutex(const std::string& name);

}  // namespace qzdev::platform
