// An open hidraw node behind the platform's HidHandle.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/hid_bus.h"
#include "platform/linux/hidraw_scan.h"

namespace qzdev::platform::linux_hid {

class HidrawHandle final : public HidHandle {
public:
    // Takes `fd` (an open, non-blocking hidraw node) over and reads its
    // report descriptor to learn whether the device numbers its reports.
    static std::unique_ptr<HidrawHandle> Adopt(int fd, HidrawNode node);

    // `usesReportIds` is nullopt when the descriptor could not be read or
    // parsed: reads then take the reports to carry no ID byte, and writes
    // are not checked against it.
    HidrawHandle(int fd, HidrawNode node, std::optional<bool> usesReportIds);
    ~HidrawHandle() override;
    HidrawHandle(const HidrawHandle&) = delete;
    HidrawHandle& operator=(const HidrawHandle&) = delete;

    // The node as it was when opened; kept for removal, when sysfs is gone.
    const HidrawNode& node() const { return node_; }

    bool attributes(DeviceAttributes& out) override;
    bool capabilities(HidCapabilityRecord& out, std::string& problem) override;
    bool reportDescriptor(std::vector<uint8_t>& out) override;
    bool serialNumber(std::string& out) override;
    ReadResult readInput(std::span<uint8_t> buffer, WakeEvent& wake) override;
    bool getFeature(std::span<uint8_t> buffer) override;
    bool setFeature(std::span<const uint8_t> report) override;
    bool writeOutput(std::span<const uint8_t> report) override;
    uint32_t lastError() const override { return lastError_.load(std::memory_order_relaxed); }

private:
    bool fail(int error);
    bool failWithCode(uint32_t code);
    bool reportIdFits(std::span<const uint8_t> report) const;

    const int fd_;
    const HidrawNode node_;
    const std::optional<bool> usesReportIds_;
    std::atomic<uint32_t> lastError_{0};
};

// The report descriptor of an open hidraw node (HIDIOCGRDESCSIZE/HIDIOCGRDESC).
bool ReadReportDescriptor(int fd, std::vector<uint8_t>& out);

}  // namespace qzdev::platform::linux_hid
