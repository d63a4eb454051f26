// Capabilities of one top-level collection of a HID report descriptor, in the
// shape and order in which Windows reports them for a HID interface. The
// descriptor parser derives them from the raw descriptor; the capability
// reader (HidDeviceInfo) builds the unit's buffers and control tables on them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace qzdev {

enum class ReportKind : int { Input = 0, Output = 1, Feature = 2 };
inline constexpr int kReportKindCount = 3;

// Counterpart of the platform's capability summary of a collection.
struct HidCaps {
    uint16_t usage = 0;
    uint16_t usagePage = 0;
    // Report byte lengths include the report ID byte (also when the device
    // uses no report IDs); 0 when the collection has no report of that kind.
    uint16_t inputReportByteLength = 0;
    uint16_t outputReportByteLength = 0;
    uint16_t featureReportByteLength = 0;
    uint16_t numberLinkCollectionNodes = 0;
    uint16_t numberInputButtonCaps = 0;
    uint16_t numberInputValueCaps = 0;
    uint16_t numberInputDataIndices = 0;
    uint16_t numberOutputButtonCaps = 0;
    uint16_t numberOutputValueCaps = 0;
    uint16_t numberOutputDataIndices = 0;
    uint16_t numberFeatureButtonCaps = 0;
    uint16_t numberFeatureValueCaps = 0;
    uint16_t numberFeatureDataIndices = 0;

    uint16_t reportByteLength(ReportKind kind) const;
    uint16_t numberButtonCaps(ReportKind kind) const;
    uint16_t numberValueCaps(ReportKind kind) const;
};

// One button or value capability. For a capability that is not a range,
// usageMin == usageMax == the usage (and likewise for the data index).
struct HidCapability {
    uint16_t usagePage = 0;
    uint8_t reportId = 0;
    bool isAlias = false;
    uint16_t bitField = 0;  // the main item's data bits (constant, variable, relative, ...)
    uint16_t linkCollection = 0;
    uint16_t linkUsage = 0;
    uint16_t linkUsagePage = 0;
    bool isRange = false;
    bool isStringRange = false;
    bool isDesignatorRange = false;
    bool isAbsolute = false;
    bool hasNull = false;
    uint16_t bitSize = 0;
    uint16_t reportCount = 0;
    uint16_t unitsExp = 0;
    uint32_t units = 0;
    int32_t logicalMin = 0;
    int32_t logicalMax = 0;
    int32_t physicalMin = 0;
    int32_t physicalMax = 0;
    uint16_t usageMin = 0;
    uint16_t usageMax = 0;
    uint16_t stringMin = 0;
    uint16_t stringMax = 0;
    uint16_t designatorMin = 0;
    uint16_t designatorMax = 0;
    uint16_t dataIndexMin = 0;
    uint16_t dataIndexMax = 0;
    uint16_t bytePosition = 0;  // within the report, the report ID byte being byte 0
    uint16_t bitPosition = 0;
};

struct HidCapabilityLists {
    std::vector<HidCapability> button;
    std::vector<HidCapability> value;
};

// Everything Windows reports for one top-level collection.
struct HidCollectionCaps {
    HidCaps caps;
    std::array<HidCapabilityLists, kReportKindCount> lists;  // indexed by ReportKind

    const HidCapabilityLists& of(ReportKind kind) const { return lists[static_cast<int>(kind)]; }
    // The most usages that one report of this kind can hold on the usage page
    // (0: every page), as the platform's maximum usage list length.
    uint32_t maxUsageListLength(ReportKind kind, uint16_t usagePage) const;
};

// What the library learns of an open HID interface's reports, whatever the
// platform: the capabilities of its first top-level collection, and the
// longest input report a read on the interface can return (report ID byte
// included). Linux and the simulated bus derive it from the report
// descriptor; Windows reports it through hid.dll.
struct HidCapabilityRecord {
    HidCollectionCaps collection;
    uint16_t longestInputReportByteLength = 0;
    // Per report kind, the platform's maximum usage list length of usage
    // page 0 (every page) and of each page a button capability names.
    std::array<std::map<uint16_t, uint32_t>, kReportKindCount> usageListLengths;

    // The length recorded for the page; 0 for a page no button names.
    uint32_t usageListLength(ReportKind kind, uint16_t usagePage) const;
};

// The record of a collection whose capabilities the library derived itself:
// the usage list lengths computed from its button capabilities.
HidCapabilityRecord RecordOfCollection(const HidCollectionCaps& collection, uint16_t longestInputReportByteLength);

}  // namespace qzdev
