// Report descriptor parser: derives, from a raw HID report descriptor, the
// capabilities that Windows reports for each of its top-level collections.
// Descriptors come from devices and are untrusted: every item is fetched with
// a bounds check, and explicit limits bound nesting, counts and sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "descriptor/caps.h"

namespace qzdev {

// Longest descriptor accepted (the HID class limit on Linux, HID_MAX_DESCRIPTOR_SIZE).
inline constexpr size_t kMaxDescriptorSize = 4096;

struct DescriptorError {
    size_t offset = 0;   // byte offset of the item at fault
    std::string reason;  // what is wrong, e.g. "item truncated", "push without pop"
};

struct ParsedDescriptor {
    std::vector<HidCollectionCaps> collections;  // one per top-level collection, in order
    bool usesReportIds = false;                  // any Report ID item present
    // Longest input report of any collection, report ID byte included: what a
    // read on a node that carries every collection can return.
    uint16_t longestInputReportByteLength = 0;
};

// Returns false and fills `error` when the descriptor is malformed or exceeds a limit.
bool ParseReportDescriptor(std::span<const uint8_t> descriptor, ParsedDescriptor& out, DescriptorError& error);

// The capability record of an interface with this parsed descriptor; false
// when the descriptor has no top-level collection.
bool CapabilityRecordOf(const ParsedDescriptor& parsed, HidCapabilityRecord& out);

}  // namespace qzdev
