// A virtual HID device made through the kernel's /dev/uhid: the kernel's
// HID core, hid-generic and hidraw see it as a real device. A service thread
// answers the kernel's feature GETs from the device's replies, acknowledges
// its feature SETs, and logs every report the device receives.
#pragma once

#include <linux/uhid.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "hidraw_nodes.h"

namespace qzdev::vmtest {

struct UhidDeviceParams {
    std::string name;
    std::string phys;  // HID_PHYS: at most 63 bytes reach the kernel
    std::string uniq;  // HID_UNIQ, the serial number without a USB parent; at most 63 bytes
    uint16_t bus = 3;
    uint32_t vendor = 0;
    uint32_t product = 0;
    uint32_t version = 0;
    std::vector<uint8_t> descriptor;
    // Replies to feature GETs by the report number asked; a GET of any
    // other report fails with EIO.
    std::map<uint8_t, std::vector<uint8_t>> featureReplies;
};

// One report the device received, with its bytes as the kernel passed them
// (report ID first, as the library wrote it).
struct UhidReceived {
    enum class Kind { Feature, Output };
    Kind kind = Kind::Feature;
    std::vector<uint8_t> bytes;
    bool operator==(const UhidReceived&) const = default;
};

class UhidDevice {
public:
    explicit UhidDevice(UhidDeviceParams params);
    ~UhidDevice();
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;

    // Opens /dev/uhid and starts the service thread; false with `error` set
    // when /dev/uhid cannot be opened.
    bool begin(std::string& error);
    // UHID_CREATE2 with the params; the kernel adds the HID device in the
    // background, so its hidraw node appears a little later.
    bool create(std::string& error);
    // UHID_DESTROY: the kernel removes the HID device and its hidraw node.
    bool destroy(std::string& error);
    // UHID_INPUT2: one input report as the device sends it.
    bool sendInput(std::span<const uint8_t> report, std::string& error);

    const UhidDeviceParams& params() const { return params_; }
    // How the kernel's HID device for the params identifies itself.
    HidIdentity identity() const;

    std::vector<UhidReceived> received() const;
    std::vector<uint8_t> featureGetsAsked() const;  // report numbers, in order
    void clearLog();
    // Waits until the device has received at least `count` reports; true
    // when it has.
    bool waitReceived(size_t count, std::chrono::milliseconds timeout) const;

private:
    bool writeEvent(const uhid_event& event, std::string& error);
    void serve();  // runs on the service thread
    void handle(const uhid_event& event);

    UhidDeviceParams params_;
    int fd_ = -1;
    int stopFd_ = -1;
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<UhidReceived> received_;
    std::vector<uint8_t> getsAsked_;
};

}  // namespace qzdev::vmtest
