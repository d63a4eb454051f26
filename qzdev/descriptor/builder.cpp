#include "descriptor/builder.h"

#include <algorithm>

#include "descriptor/items.h"

namespace qzdev::descriptor {

namespace {

uint32_t UsageCount(const UsageEntry& entry) { return static_cast<uint32_t>(entry.max) - entry.min + 1; }

void SetReportByteLength(HidCaps& caps, ReportKind kind, uint16_t length) {
    switch (kind) {
    case ReportKind::Input: caps.inputReportByteLength = length; break;
    case ReportKind::Output: caps.outputReportByteLength = length; break;
    case ReportKind::Feature: caps.featureReportByteLength = length; break;
    }
}

void SetCounts(HidCaps& caps, ReportKind kind, const HidCapabilityLists& lists, uint16_t dataIndices) {
    const auto buttons = static_cast<uint16_t>(lists.button.size());
    const auto values = static_cast<uint16_t>(lists.value.size());
    switch (kind) {
    case ReportKind::Input:
        caps.numberInputButtonCaps = buttons;
        caps.numberInputValueCaps = values;
        caps.numberInputDataIndices = dataIndices;
        break;
    case ReportKind::Output:
        caps.numberOutputButtonCaps = buttons;
        caps.numberOutputValueCaps = values;
        caps.numberOutputDataIndices = dataIndices;
        break;
    case ReportKind::Feature:
        caps.numberFeatureButtonCaps = buttons;
        caps.numberFeatureValueCaps = values;
        caps.numberFeatureDataIndices = dataIndices;
        break;
    }
}

}  // namespace

CollectionCapsBuilder::CollectionCapsBuilder(uint16_t usagePage, uint16_t usage) {
    caps_.usagePage = usagePage;
    caps_.usage = usage;
    linkNodes_.push_back({usagePage, usage});
}

// Node indices fit 16 bits: a descriptor of at most 4096 bytes holds at most
// 2048 Collection/End Collection pairs.
uint16_t CollectionCapsBuilder::addLinkCollection(uint16_t usagePage, uint16_t usage) {
    linkNodes_.push_back({usagePage, usage});
    return static_cast<uint16_t>(linkNodes_.size() - 1);
}

// A field without a usage is padding. So is a constant field whose usages are
// all 0, and a constant array: Windows gives those no capability, while a
// constant variable field with a real usage gets a normal one.
bool CollectionCapsBuilder::IsPadding(const MainField& field) {
    if (field.usages.empty()) return true;
    if (field.global->reportSize == 0 || field.global->reportCount == 0) return true;
    if (!(field.flags & kMainConstant)) return false;
    if (!(field.flags & kMainVariable)) return true;
    return std::all_of(field.usages.begin(), field.usages.end(),
                       [](const UsageEntry& entry) { return entry.max == 0; });
}

// Assigns the fields of a main item to its usage entries. Every entry of an
// array covers the whole array. In a variable item each usage takes one
// field and a range as many as it has usages; the last entry takes all the
// fields that remain, and entries beyond the last field are dropped.
std::vector<CollectionCapsBuilder::Placement> CollectionCapsBuilder::Place(const MainField& field) {
    const uint32_t count = field.global->reportCount;
    std::vector<Placement> placements;
    placements.reserve(field.usages.size());
    if (!(field.flags & kMainVariable)) {
        for (const UsageEntry& entry : field.usages) placements.push_back({&entry, 0, count});
        return placements;
    }
    uint32_t next = 0;
    for (size_t i = 0; i < field.usages.size() && next < count; ++i) {
        const UsageEntry& entry = field.usages[i];
        const bool last = i + 1 == field.usages.size();
        const uint32_t fields = last ? count - next : std::min(UsageCount(entry), count - next);
        placements.push_back({&entry, next, fields});
        next += fields;
    }
    return placements;
}

HidCapability CollectionCapsBuilder::makeCapability(const MainField& field, const Placement& placement,
                                                    uint32_t fieldBitOffset, uint32_t firstDataIndex) const {
    const GlobalState& global = *field.global;
    const UsageEntry& entry = *placement.entry;
    const LinkNode& link = linkNodes_[field.linkCollection];
    const uint32_t bitOffset = fieldBitOffset + placement.firstField * global.reportSize;

    HidCapability cap;
    cap.usagePage = entry.hasPage ? entry.page : global.usagePage;
    cap.reportId = global.reportId;
    cap.bitField = static_cast<uint16_t>(field.flags);
    cap.linkCollection = field.linkCollection;
    cap.linkUsage = link.usage;
    cap.linkUsagePage = link.usagePage;
    cap.isRange = entry.isRange;
    cap.isAbsolute = !(field.flags & kMainRelative);
    cap.hasNull = (field.flags & kMainNullState) != 0;
    cap.bitSize = static_cast<uint16_t>(global.reportSize);
    cap.reportCount = static_cast<uint16_t>(placement.fieldCount);
    cap.unitsExp = static_cast<uint16_t>(global.unitExponent);
    cap.units = global.unit;
    cap.logicalMin = global.logicalMinimum;
    cap.logicalMax = global.logicalMaximum;
    cap.physicalMin = global.physicalMinimum;
    cap.physicalMax = global.physicalMaximum;
    cap.usageMin = entry.min;
    cap.usageMax = entry.max;
    if (field.strings) {
        cap.isStringRange = field.strings->isRange;
        cap.stringMin = field.strings->min;
        cap.stringMax = field.strings->max;
    }
    if (field.designators) {
        cap.isDesignatorRange = field.designators->isRange;
        cap.designatorMin = field.designators->min;
        cap.designatorMax = field.designators->max;
    }
    cap.dataIndexMin = static_cast<uint16_t>(firstDataIndex);
    cap.dataIndexMax = static_cast<uint16_t>(firstDataIndex + UsageCount(entry) - 1);
    cap.bytePosition = static_cast<uint16_t>(1 + bitOffset / 8);
    cap.bitPosition = static_cast<uint16_t>(bitOffset % 8);
    return cap;
}

// Windows lists the capabilities of one main item in reverse order of its
// usages. A variable item numbers its data indices along that list; an
// array numbers them in usage order.
const char* CollectionCapsBuilder::addField(const MainField& field) {
    const auto kind = static_cast<size_t>(field.kind);
    const GlobalState& global = *field.global;
    uint32_t& reportBits = reportBits_[kind][global.reportId];
    // Both operands are bounded by the size and count limits: no overflow.
    const uint32_t fieldBits = global.reportSize * global.reportCount;
    if (fieldBits > kMaxReportBits - reportBits) return "report longer than 65534 bytes";
    const uint32_t fieldBitOffset = reportBits;
    reportBits += fieldBits;
    hasMainItems_[kind] = true;

    if (IsPadding(field)) return nullptr;

    const std::vector<Placement> placements = Place(field);
    // Counted modulo 2^32 and kept modulo 2^16: the 16-bit wrap Windows has.
    uint32_t& dataIndices = dataIndices_[kind];

    const bool isArray = !(field.flags & kMainVariable);
    std::vector<uint32_t> firstIndex(placements.size());
    if (isArray) {
        for (size_t i = 0; i < placements.size(); ++i) {
            firstIndex[i] = dataIndices;
            dataIndices += UsageCount(*placements[i].entry);
        }
    } else {
        for (size_t i = placements.size(); i-- > 0;) {
            firstIndex[i] = dataIndices;
            dataIndices += UsageCount(*placements[i].entry);
        }
    }

    HidCapabilityLists& lists = lists_[kind];
    const bool isButton = isArray || global.reportSize == 1;
    auto& list = isButton ? lists.button : lists.value;
    for (size_t i = placements.size(); i-- > 0;) {
        HidCapability cap = makeCapability(field, placements[i], fieldBitOffset, firstIndex[i]);
        // Windows keeps no logical limits for variable buttons: it reports 0
        // and 0 whatever the descriptor says; an array keeps its limits.
        if (isButton && !isArray) cap.logicalMin = cap.logicalMax = 0;
        list.push_back(cap);
    }
    return nullptr;
}

HidCollectionCaps CollectionCapsBuilder::finish() const {
    HidCollectionCaps result;
    result.caps = caps_;
    result.lists = lists_;
    result.caps.numberLinkCollectionNodes = static_cast<uint16_t>(linkNodes_.size());
    for (size_t k = 0; k < kReportKindCount; ++k) {
        const auto kind = static_cast<ReportKind>(k);
        if (hasMainItems_[k]) {
            const uint32_t longestBits = *std::max_element(reportBits_[k].begin(), reportBits_[k].end());
            SetReportByteLength(result.caps, kind, static_cast<uint16_t>(1 + (longestBits + 7) / 8));
        }
        SetCounts(result.caps, kind, lists_[k], static_cast<uint16_t>(dataIndices_[k]));
    }
    return result;
}

}  // namespace qzdev::descriptor
