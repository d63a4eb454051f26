// A summary of every placed unit, for tools: in product table order and,
// within a type, by index.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qzdev {

struct UnitSummary {
    int typeCode = 0;
    int index = 0;
    std::string devicePath;
    uint16_t versionNumber = 0;
    std::string serialNumber;
    bool connected = false;
    bool readsInput = false;  // it has an input buffer: its read thread reads
    uint64_t reportsParsed = 0;
};

std::vector<UnitSummary> ListUnits();
// The unit on a path (compared ignoring case). Any thread.
std::optional<UnitSummary> FindUnitSummary(const std::string& path);

// Whether a device of these IDs is made a unit: it matches a product table
// row when its vendor ID is the maker's in force (QZDEV_VENDOR_ID or the
// build's default) and its product ID is a row's.
enum class DeviceMatch { Matches, OtherVendor, UnknownProduct };
DeviceMatch MatchDeviceIds(uint16_t vendorId, uint16_t productId);

// "%d.%02d" of the high and the low byte: 0x0102 is "1.02", 0x0110 "1.16".
std::string FormatVersion(uint16_t versionNumber);

// The line that shows a report a unit sent to a simulated device, as the
// tool and the panel check print it:
//   out <type> <unit index> feature|output <hex bytes, report ID first>
std::string ReceivedReportLine(int typeCode, int unitIndex, bool feature, std::span<const uint8_t> bytes);

}  // namespace qzdev
