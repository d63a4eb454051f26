// The parser's state types and the builder that turns the main items of one
// top-level collection into the capabilities Windows reports for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "descriptor/caps.h"

namespace qzdev::descriptor {

// Limits on what a descriptor may ask for. Every one of them is far above what
// real devices use; they keep a hostile descriptor from exhausting memory or
// overflowing the 16-bit counts of the capabilities.
inline constexpr size_t kMaxCollectionDepth = 32;      // nested Collection items
inline constexpr size_t kMaxPushDepth = 8;             // Push items not yet popped
inline constexpr uint32_t kMaxReportSize = 256;        // bits of one field (Report Size)
inline constexpr uint32_t kMaxReportCount = 12288;     // fields of one main item (Report Count)
inline constexpr size_t kMaxUsagesPerMainItem = 1024;  // Usage items and usage ranges
// Bits of one report, so that its byte length with the ID byte fits 16 bits.
inline constexpr uint32_t kMaxReportBits = 65534u * 8u;
// Data indices are 16-bit numbers, as Windows stores them: a kind that
// declares more usages than 65536 (an array over usages 0 to 0xFFFF is
// common on keyboards) has its indices and its count wrap around, and the
// device is still enumerated. Nothing is kept per data index. Capabilities
// stay far below 65536 per kind: each needs at least one byte of usage item
// in a descriptor of at most 4096 bytes.
// Global items: apply to every later main item until changed, pushed or popped.
struct GlobalState {
    uint16_t usagePage = 0;
    // Windows gives fields before any Logical Maximum the limits 0 and 1
    // (seen on a headset whose first reports set no logical limits).
    int32_t logicalMinimum = 0;
    int32_t logicalMaximum = 1;
    int32_t physicalMinimum = 0;
    int32_t physicalMaximum = 0;
    uint32_t unitExponent = 0;
    uint32_t unit = 0;
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint8_t reportId = 0;
};

// One Usage item, or one Usage Minimum/Maximum pair.
struct UsageEntry {
    bool isRange = false;
    bool hasPage = false;  // a 4-byte usage named its own page
    uint16_t page = 0;
    uint16_t min = 0;
    uint16_t max = 0;  // == min for a single usage
};

// String or designator indices of a main item: a single index or a range.
struct IndexRange {
    bool isRange = false;
    uint16_t min = 0;
    uint16_t max = 0;
};

// One Input, Output or Feature item with the state it was parsed in.
struct MainField {
    ReportKind kind = ReportKind::Input;
    uint32_t flags = 0;  // the main item's data bits
    const GlobalState* global = nullptr;
    std::span<const UsageEntry> usages;
    std::optional<IndexRange> strings;
    std::optional<IndexRange> designators;
    uint16_t linkCollection = 0;
};

// Collects the capabilities of one top-level collection, main item by main
// item, in descriptor order.
class CollectionCapsBuilder {
public:
    CollectionCapsBuilder(uint16_t usagePage, uint16_t usage);

    // Adds a link collection node (a collection nested in the top-level one)
    // and returns its index; the top-level collection itself is node 0.
    uint16_t addLinkCollection(uint16_t usagePage, uint16_t usage);

    // Places the field in its report and adds its capabilities. Returns the
    // reason when the field breaks a limit, nullptr otherwise.
    const char* addField(const MainField& field);

    HidCollectionCaps finish() const;

private:
    struct LinkNode {
        uint16_t usagePage;
        uint16_t usage;
    };
    // Where the capability of one usage entry lies in the field.
    struct Placement {
        const UsageEntry* entry;
        uint32_t firstField;
        uint32_t fieldCount;
    };

    static bool IsPadding(const MainField& field);
    static std::vector<Placement> Place(const MainField& field);
    HidCapability makeCapability(const MainField& field, const Placement& placement, uint32_t fieldBitOffset,
                                 uint32_t firstDataIndex) const;

    HidCaps caps_;
    std::vector<LinkNode> linkNodes_;
    std::array<HidCapabilityLists, kReportKindCount> lists_;
    std::array<std::array<uint32_t, 256>, kReportKindCount> reportBits_{};  // by report ID
    std::array<bool, kReportKindCount> hasMainItems_{};
    std::array<uint32_t, kReportKindCount> dataIndices_{};
};

}  // namespace qzdev::descriptor
