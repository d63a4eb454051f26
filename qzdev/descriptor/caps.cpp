/*
 * Derives figures from a collection's capabilities. The per-kind accessors pick one field of the
 * summary by report kind, while maxUsageListLength computes its answer from the button
 * capabilities on every call. RecordOfCollection runs that computation once per page and stores
 * the results, so usageListLength is then a plain map lookup.
 */
#include "descriptor/caps.h"

#include <algorithm>
#include <map>

#include "descriptor/items.h"

namespace qzdev {

uint16_t HidCaps::reportByteLength(ReportKind kind) const {
    switch (kind) {
    case ReportKind::Input: return inputReportByteLength;
    case ReportKind::Output: return outputReportByteLength;
    case ReportKind::Feature: return featureReportByteLength;
    }
    // Reached only when the kind was cast from a number outside the three enumerators.
    return 0;
}

uint16_t HidCaps::numberButtonCaps(ReportKind kind) const {
    switch (kind) {
    case ReportKind::Input: return numberInputButtonCaps;
    case ReportKind::Output: return numberOutputButtonCaps;
    case ReportKind::Feature: return numberFeatureButtonCaps;
    }
    return 0;
}

uint16_t HidCaps::numberValueCaps(ReportKind kind) const {
    switch (kind) {
    case ReportKind::Input: return numberInputValueCaps;
    case ReportKind::Output: return numberOutputValueCaps;
    case ReportKind::Feature: return numberFeatureValueCaps;
    }
    return 0;
}

// An array field holds one usage per field; a variable field at most one per
// distinct usage it carries. The usages of one report add up; the longest
// report decides.
uint32_t HidCollectionCaps::maxUsageListLength(ReportKind kind, uint16_t usagePage) const {
    std::map<uint8_t, uint32_t> usagesByReport;
    for (const HidCapability& cap : of(kind).button) {
        if (usagePage != 0 && cap.usagePage != usagePage) continue;
        const bool isArray = (cap.bitField & descriptor::kMainVariable) == 0;
        // Needs more than 16 bits: usages 0 to 0xFFFF are 65536 distinct ones, which would wrap to
        // 0.
        const uint32_t distinctUsages = static_cast<uint32_t>(cap.usageMax) - cap.usageMin + 1;
        // A variable item of 8 fields over usages 1 to 3 adds 3; an array of 6 fields over usages
        // 0 to 0xFF adds 6.
        usagesByReport[cap.reportId] += isArray ? cap.reportCount : std::min<uint32_t>(cap.reportCount, distinctUsages);
    }
    uint32_t longest = 0;
    for (const auto& [reportId, usages] : usagesByReport) longest = std::max(longest, usages);
    return longest;
}

uint32_t HidCapabilityRecord::usageListLength(ReportKind kind, uint16_t usagePage) const {
    const auto& lengths = usageListLengths[static_cast<int>(kind)];
    const auto at = lengths.find(usagePage);
    return at == lengths.end() ? 0 : at->second;
}

HidCapabilityRecord RecordOfCollection(const HidCollectionCaps& collection, uint16_t longestInputReportByteLength) {
    HidCapabilityRecord record;
    record.collection = collection;
    record.longestInputReportByteLength = longestInputReportByteLength;
    for (int k = 0; k < kReportKindCount; ++k) {
        const auto kind = static_cast<ReportKind>(k);
        auto& lengths = record.usageListLengths[k];
        // Stored before the loop, so a button capability that itself names page 0 finds this entry
        // and leaves it alone.
        lengths[0] = collection.maxUsageListLength(kind, 0);
        for (const HidCapability& cap : collection.of(kind).button) {
            // Several capabilities often share a page; each page is computed once, as every
            // computation walks the whole button list.
            if (!lengths.contains(cap.usagePage))
                lengths[cap.usagePage] = collection.maxUsageListLength(kind, cap.usagePage);
        }
    }
    return record;
}

}  // namespace qzdev
