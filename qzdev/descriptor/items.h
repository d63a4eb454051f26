// Items of a HID report descriptor: the item codes the parser knows and
// FetchItem, which decodes one item with a bounds check for every size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qzdev::descriptor {

enum class ItemType : uint8_t { Main = 0, Global = 1, Local = 2, Reserved = 3 };

namespace main_tag {
inline constexpr uint8_t kInput = 0x8;
inline constexpr uint8_t kOutput = 0x9;
inline constexpr uint8_t kCollection = 0xA;
inline constexpr uint8_t kFeature = 0xB;
inline constexpr uint8_t kEndCollection = 0xC;
}  // namespace main_tag

namespace global_tag {
inline constexpr uint8_t kUsagePage = 0x0;
inline constexpr uint8_t kLogicalMinimum = 0x1;
inline constexpr uint8_t kLogicalMaximum = 0x2;
inline constexpr uint8_t kPhysicalMinimum = 0x3;
inline constexpr uint8_t kPhysicalMaximum = 0x4;
inline constexpr uint8_t kUnitExponent = 0x5;
inline constexpr uint8_t kUnit = 0x6;
inline constexpr uint8_t kReportSize = 0x7;
inline constexpr uint8_t kReportId = 0x8;
inline constexpr uint8_t kReportCount = 0x9;
inline constexpr uint8_t kPush = 0xA;
inline constexpr uint8_t kPop = 0xB;
}  // namespace global_tag

namespace local_tag {
inline constexpr uint8_t kUsage = 0x0;
inline constexpr uint8_t kUsageMinimum = 0x1;
inline constexpr uint8_t kUsageMaximum = 0x2;
inline constexpr uint8_t kDesignatorIndex = 0x3;
inline constexpr uint8_t kDesignatorMinimum = 0x4;
inline constexpr uint8_t kDesignatorMaximum = 0x5;
inline constexpr uint8_t kStringIndex = 0x7;
inline constexpr uint8_t kStringMinimum = 0x8;
inline constexpr uint8_t kStringMaximum = 0x9;
inline constexpr uint8_t kDelimiter = 0xA;
}  // namespace local_tag

// Main item data bits that the capabilities depend on.
inline constexpr uint32_t kMainConstant = 0x01;  // else Data
inline constexpr uint32_t kMainVariable = 0x02;  // else Array
inline constexpr uint32_t kMainRelative = 0x04;  // else Absolute
inline constexpr uint32_t kMainNullState = 0x40;

// The prefix byte that opens a long item.
inline constexpr uint8_t kLongItemPrefix = 0xFE;

struct Item {
    size_t offset = 0;    // of the item's first byte in the descriptor
    size_t length = 0;    // of the whole item, prefix included
    bool isLong = false;  // long items carry no interpretation here
    ItemType type = ItemType::Main;
    uint8_t tag = 0;
    uint8_t dataSize = 0;  // short items: 0, 1, 2 or 4
    uint32_t data = 0;     // short items: the data, little-endian, zero-extended

    // The data read as a two's-complement number of its own byte count
    // (`26 FF FF` is -1).
    int32_t signedData() const;
};

enum class FetchResult { Item, End, Truncated };

// Decodes the item that starts at `offset`. Returns End when `offset` is the
// end of the descriptor and Truncated when the item's prefix announces more
// bytes than are left; nothing past `descriptor` is read.
FetchResult FetchItem(std::span<const uint8_t> descriptor, size_t offset, Item& item);

}  // namespace qzdev::descriptor
