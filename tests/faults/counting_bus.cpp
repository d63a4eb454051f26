/*
 * Keeps one set of counters per device path, shared by every handle opened on it, so counts add up
 * across reopens and outlast the handles. open() finds or creates the set and wraps the simulated
 * handle; the wrapper then bumps the atomics without taking the mutex, which guards only the map.
 */
#include "faults/counting_bus.h"

#include "platform/sim/sim_paths.h"
#include "support/forwarding_handle.h"

namespace qzdev::faults {

namespace {

// Passes every call on to the simulated handle, counting it first.
class CountingHandle final : public test::ForwardingHandle {
public:
    CountingHandle(std::unique_ptr<platform::HidHandle> inner, std::shared_ptr<CountingBus::Counters> counters)
        : ForwardingHandle(std::move(inner)), counters_(std::move(counters)) {}

    platform::ReadResult readInput(std::span<uint8_t> buffer, platform::WakeEvent& wake) override {
        // Counted before forwarding, so a read that has not returned yet is already included.
        ++counters_->reads;
        return ForwardingHandle::readInput(buffer, wake);
    }
    bool getFeature(std::span<uint8_t> buffer) override {
        ++counters_->gets;
        return ForwardingHandle::getFeature(buffer);
    }
    bool setFeature(std::span<const uint8_t> report) override {
        ++counters_->sends;
        return ForwardingHandle::setFeature(report);
    }
    bool writeOutput(std::span<const uint8_t> report) override {
        ++counters_->sends;
        return ForwardingHandle::writeOutput(report);
    }

private:
    std::shared_ptr<CountingBus::Counters> counters_;
};

}  // namespace

std::shared_ptr<CountingBus::Counters> CountingBus::countersFor(const std::string& path) {
    std::lock_guard lock(mutex_);
    std::shared_ptr<Counters>& counters = counters_[platform::sim::PathKey(path)];
    // A new entry starts null; filling it under the lock makes simultaneous first opens share one
    // set.
    if (!counters) counters = std::make_shared<Counters>();
    return counters;
}

std::unique_ptr<platform::HidHandle> CountingBus::open(const std::string& path) {
    std::shared_ptr<Counters> counters = countersFor(path);
    // Precedes the attempt: three refused opens give opens 3, reads 0.
    ++counters->opens;
    std::unique_ptr<platform::HidHandle> handle = SimBus::open(path);
    if (!handle) return nullptr;
    return std::make_unique<CountingHandle>(std::move(handle), std::move(counters));
}

CallCounts CountingBus::countsFor(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = counters_.find(platform::sim::PathKey(path));
    // A path never opened yields zeros, and asking adds no entry.
    if (it == counters_.end()) return {};
    const Counters& c = *it->second;
    // Four separate loads, so calls running meanwhile may fall between them.
    return {c.opens.load(), c.reads.load(), c.sends.load(), c.gets.load()};
}

}  // namespace qzdev::faults
