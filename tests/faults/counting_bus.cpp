#include "faults/counting_bus.h"

#include "platform/sim/sim_paths.h"

namespace qzdev::faults {

namespace {

// Passes every call on to the simulated handle, counting it first.
class CountingHandle final : public platform::HidHandle {
public:
    CountingHandle(std::unique_ptr<platform::HidHandle> inner, std::shared_ptr<CountingBus::Counters> counters)
        : inner_(std::move(inner)), counters_(std::move(counters)) {}

    bool attributes(platform::DeviceAttributes& out) override { return inner_->attributes(out); }
    bool capabilities(HidCapabilityRecord& out, std::string& problem) override {
        return inner_->capabilities(out, problem);
    }
    bool reportDescriptor(std::vector<uint8_t>& out) override { return inner_->reportDescriptor(out); }
    bool serialNumber(std::string& out) override { return inner_->serialNumber(out); }
    platform::ReadResult readInput(std::span<uint8_t> buffer, platform::WakeEvent& wake) override {
        ++counters_->reads;
        return inner_->readInput(buffer, wake);
    }
    bool getFeature(std::span<uint8_t> buffer) override {
        ++counters_->gets;
        return inner_->getFeature(buffer);
    }
    bool setFeature(std::span<const uint8_t> report) override {
        ++counters_->sends;
        return inner_->setFeature(report);
    }
    bool writeOutput(std::span<const uint8_t> report) override {
        ++counters_->sends;
        return inner_->writeOutput(report);
    }
    uint32_t lastError() const override { return inner_->lastError(); }

private:
    std::unique_ptr<platform::HidHandle> inner_;
    std::shared_ptr<CountingBus::Counters> counters_;
};

}  // namespace

std::shared_ptr<CountingBus::Counters> CountingBus::countersFor(const std::string& path) {
    std::lock_guard lock(mutex_);
    std::shared_ptr<Counters>& counters = counters_[platform::sim::PathKey(path)];
    if (!counters) counters = std::make_shared<Counters>();
    return counters;
}

std::unique_ptr<platform::HidHandle> CountingBus::open(const std::string& path) {
    std::shared_ptr<Counters> counters = countersFor(path);
    ++counters->opens;
    std::unique_ptr<platform::HidHandle> handle = SimBus::open(path);
    if (!handle) return nullptr;
    return std::make_unique<CountingHandle>(std::move(handle), std::move(counters));
}

CallCounts CountingBus::countsFor(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = counters_.find(platform::sim::PathKey(path));
    if (it == counters_.end()) return {};
    const Counters& c = *it->second;
    return {c.opens.load(), c.reads.load(), c.sends.load(), c.gets.load()};
}

}  // namespace qzdev::faults
