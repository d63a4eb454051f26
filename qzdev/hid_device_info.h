// The per-unit HID record: the unit handle, the parsed descriptor, the
// capabilities and attributes of the device, one report buffer per report
// kind and, per kind, the capability arrays and the table of controls.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "descriptor/caps.h"
#include "platform/hid_bus.h"

namespace qzdev {

inline constexpr uint32_t kHidStatusSuccess = 0x110000;

// One described control: a button item (a range of button usages) or a
// value item (one value usage).
struct HidDataItem {
    uint8_t isButtonData = 0;
    uint16_t usagePage = 0;
    uint32_t status = 0;
    uint32_t reportId = 0;
    uint32_t usageMin = 0;         // button item
    uint32_t usageMax = 0;         // button item
    uint32_t maxUsageLength = 0;   // button item
    std::vector<uint16_t> usages;  // button item: maxUsageLength entries
    uint16_t usage = 0;            // value item
};

struct HidReportKindTables {
    std::vector<uint8_t> reportBuffer;
    std::vector<HidDataItem> data;
    uint32_t dataLength = 0;
    std::vector<HidCapability> buttonCaps;
    std::vector<HidCapability> valueCaps;
};

struct HidDeviceInfo {
    std::unique_ptr<platform::HidHandle> handle;       // null when the device is not open
    std::optional<HidCapabilityRecord> preparsedData;  // the interface's capability record
    HidCaps caps;
    platform::DeviceAttributes attributes;
    // The read buffer: as long as the longest input report of any collection
    // on the node, and never shorter than the driver's layout.
    std::vector<uint8_t> inputReportBuffer;
    std::array<HidReportKindTables, kReportKindCount> kinds;

    HidReportKindTables& of(ReportKind kind) { return kinds[static_cast<int>(kind)]; }
    const HidReportKindTables& of(ReportKind kind) const { return kinds[static_cast<int>(kind)]; }
};

// Opens the path on `bus` and fills a new record. Returns the identified flag: true
// when the capability record was had, the attributes read and the
// tables built. The record is created whatever the outcome; with a failed
// open it holds no handle and empty tables.
bool OpenHidDeviceInfo(std::unique_ptr<HidDeviceInfo>& hid, platform::HidBus& bus, const std::string& devicePath);

// Fills the report buffers, capability arrays and control tables of all
// three report kinds from `caps` and `preparsedData`. False when the tables
// would exceed their bounds (more than 65535 value items of one kind).
bool ReadHidCapabilities(HidDeviceInfo& hid);

// Releases the record and everything it owns; `hid` is null afterwards.
// Only after the unit's threads have ended.
void ReleaseHidDeviceInfo(std::unique_ptr<HidDeviceInfo>& hid);

}  // namespace qzdev
