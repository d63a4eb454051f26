// A simulated bus that counts what the library asks of each device: open
// attempts (failed ones too) and, on the handles it opened, input reads,
// sends and feature GETs. Reads and sends that fail count as well, so that
// a loop retrying a failing call shows up.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/sim/sim_bus.h"

namespace qzdev::faults {

struct CallCounts {
    uint64_t opens = 0;
    uint64_t reads = 0;
    uint64_t sends = 0;  // feature SETs and output writes
    uint64_t gets = 0;   // feature GETs
};

class CountingBus final : public platform::sim::SimBus {
public:
    std::unique_ptr<platform::HidHandle> open(const std::string& path) override;

    // What was asked of the device on `path` (compared without regard to case).
    CallCounts countsFor(const std::string& path) const;

    struct Counters {
        std::atomic<uint64_t> opens{0}, reads{0}, sends{0}, gets{0};
    };

private:
    std::shared_ptr<Counters> countersFor(const std::string& path);

    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Counters>> counters_;  // by path key
};

}  // namespace qzdev::faults
