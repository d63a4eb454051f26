// One open handle on a simulated device: the library's end of the device's
// channel (one message per input report), and direct calls into the bus
// state for everything else.
#pragma once

#include <atomic>
#include <memory>

#include "platform/hid_bus.h"
#include "platform/sim/sim_state.h"

namespace qzdev::platform::sim {

class SimHandle final : public HidHandle {
public:
    // `reader` is the handle's end of the channel; `link` is already
    // registered with `device`.
    SimHandle(std::shared_ptr<SimBus::State> state, std::shared_ptr<DeviceRecord> device,
              std::shared_ptr<HandleLink> link, std::unique_ptr<SimChannelReader> reader);
    ~SimHandle() override;
    SimHandle(const SimHandle&) = delete;
    SimHandle& operator=(const SimHandle&) = delete;

    bool attributes(DeviceAttributes& out) override;
    bool capabilities(HidCapabilityRecord& out, std::string& problem) override;
    bool reportDescriptor(std::vector<uint8_t>& out) override;
    bool serialNumber(std::string& out) override;
    // Runs on the unit's read thread; blocks on the channel and `wake`.
    ReadResult readInput(std::span<uint8_t> buffer, WakeEvent& wake) override;
    bool getFeature(std::span<uint8_t> buffer) override;
    bool setFeature(std::span<const uint8_t> report) override;
    bool writeOutput(std::span<const uint8_t> report) override;
    uint32_t lastError() const override;

private:
    bool fail(uint32_t code);
    // The model's descriptor, and whether the device withholds it from
    // reportDescriptor() as Windows does; false when it cannot be read.
    bool readDescriptor(std::vector<uint8_t>& out, bool& withheld);
    // Records a report the device received, then tells the observer on the
    // calling thread, outside the bus lock.
    bool deliver(SimReceivedReport::Kind kind, std::span<const uint8_t> report);
    // Counts what a read of the channel gave against the bus state.
    // `unannounced`: the read was taken at once, without telling the bus
    // first that the reader is back to wait.
    ReadResult accountRead(const ReadResult& result, bool unannounced);

    std::shared_ptr<SimBus::State> state_;
    std::shared_ptr<DeviceRecord> device_;
    std::shared_ptr<HandleLink> link_;
    std::unique_ptr<SimChannelReader> reader_;
    std::atomic<uint32_t> lastError_{0};
    // The last read left reports queued for this handle; only the reading
    // thread uses it.
    bool moreQueued_ = false;
};

}  // namespace qzdev::platform::sim
