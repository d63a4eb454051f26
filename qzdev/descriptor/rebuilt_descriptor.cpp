/*
 * Turns a capability record back into report descriptor bytes and proves the result by parsing it
 * again. The capabilities are first put in an order that keeps their data indices and link
 * collection numbers, then written one by one as global, local and main items, and each report
 * kind is filled up with constant padding to its reported length. The bytes go back to the caller
 * only if the parsed record equals the given one after both are reduced to what Windows reports.
 * Every failure returns an empty vector and puts the reason in `why`.
 */
#include "descriptor/rebuilt_descriptor.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "descriptor/items.h"
#include "descriptor/parser.h"

namespace qzdev::descriptor {

namespace {

// Short item prefixes: tag, type and no size (the size code is added).
constexpr uint8_t kInput = 0x80, kOutput = 0x90, kFeature = 0xB0, kCollection = 0xA0, kEndCollection = 0xC0;
constexpr uint8_t kUsagePage = 0x04, kLogicalMin = 0x14, kLogicalMax = 0x24, kPhysicalMin = 0x34,
                  kPhysicalMax = 0x44, kUnitExponent = 0x54, kUnit = 0x64, kReportSize = 0x74, kReportId = 0x84,
                  kReportCount = 0x94;
// Local items, so they go out through unsignedItem each time: the parser forgets them after every
// main item, and leaving out a repeated one would lose it.
constexpr uint8_t kUsage = 0x08, kUsageMin = 0x18, kUsageMax = 0x28;
constexpr uint8_t kApplication = 0x01, kLogical = 0x02;
// Indexed by the numeric ReportKind, so the order input, output, feature has to match that
// enumeration.
constexpr uint8_t kMainItemOf[kReportKindCount] = {kInput, kOutput, kFeature};
// The longest field one padding item gives, in bits.
constexpr uint32_t kPaddingChunk = 8 * 255;

// Collects the bytes of one descriptor and remembers the last value of each global item. That
// memory holds only while global items go through global() and no Push or Pop is written.
class ItemWriter {
public:
    // Takes the shortest of one, two or four bytes, as a short item has no three-byte form. A
    // value of 0 still takes one byte.
    void unsignedItem(uint8_t prefix, uint32_t value) {
        if (value <= 0xFF) put(prefix, value, 1);
        else if (value <= 0xFFFF) put(prefix, value, 2);
        else put(prefix, value, 4);
    }
    // Windows reads a limit sign-extended from its own byte count: the
    // shortest encoding that reads back as `value`.
    void signedItem(uint8_t prefix, int32_t value) {
        // The value 200 needs two bytes: the single byte 0xC8 would read back as -56.
        if (value >= -128 && value <= 127) put(prefix, static_cast<uint32_t>(value), 1);
        else if (value >= -32768 && value <= 32767) put(prefix, static_cast<uint32_t>(value), 2);
        else put(prefix, static_cast<uint32_t>(value), 4);
    }
    void bare(uint8_t prefix) { bytes_.push_back(prefix); }

    // A global item, written only when its value changes.
    void global(uint8_t prefix, int64_t value, bool isSigned) {
        // The first write of a prefix always goes out, even for 0, since nothing is known yet. The
        // values are kept in 64 bits so that signed limits and unsigned 32-bit units both fit
        // unchanged.
        const auto known = globals_.find(prefix);
        if (known != globals_.end() && known->second == value) return;
        globals_[prefix] = value;
        if (isSigned) signedItem(prefix, static_cast<int32_t>(value));
        else unsignedItem(prefix, static_cast<uint32_t>(value));
    }

    // Moves the bytes out, so it is the last call on a writer.
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    void put(uint8_t prefix, uint32_t value, int size) {
        // The low two bits carry the size code, in which 3 stands for four bytes. Logical maximum
        // 300 comes out as 0x26 0x2C 0x01: prefix 0x24 with code 2, then the value, low byte
        // first.
        bytes_.push_back(static_cast<uint8_t>(prefix | (size == 4 ? 3 : size)));
        for (int i = 0; i < size; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }

    std::vector<uint8_t> bytes_;
    std::map<uint8_t, int64_t> globals_;
};

// Points into the record's own lists, so the record must outlive the emission order and stay
// unchanged.
struct Placed {
    const HidCapability* cap;
    ReportKind kind;
    bool isButton;
};

// Both ends count: usages 1 to 8 make 8. The sum is done in 32 bits, so 0 to 0xFFFF gives 65536
// and not 0.
uint32_t UsageCount(const HidCapability& cap) { return static_cast<uint32_t>(cap.usageMax) - cap.usageMin + 1; }

// Why the record's capabilities cannot be laid out anew, if they cannot.
std::optional<std::string> Unplaceable(const HidCapability& cap, bool isButton) {
    // These checks name the reason early for what the writer has no items for: it emits no
    // delimiters and no string or designator items.
    if (cap.isAlias) return "it has aliased usages";
    if (cap.isStringRange || cap.isDesignatorRange || cap.stringMin != 0 || cap.designatorMin != 0)
        return "it has string or designator indices";
    // Buttons are written as one bit per usage, which fits variable fields only.
    if (isButton && !(cap.bitField & kMainVariable))
        return "it has an array, whose size Windows does not report";
    if (!isButton && (cap.bitSize == 0 || cap.reportCount == 0)) return "a value has no size";
    // Such a capability would be written with its minimum as a single usage, and its maximum would
    // be lost.
    if (!cap.isRange && cap.usageMin != cap.usageMax) return "a capability is inconsistent";
    return std::nullopt;
}

// The capabilities of every kind in an order that keeps each kind's data
// indices and opens link collections in their numbered order: among the
// kinds' next capabilities, one in the open collection first, else the one
// in the lowest-numbered collection.
std::vector<Placed> EmissionOrder(const HidCollectionCaps& collection) {
    std::array<std::vector<Placed>, kReportKindCount> queues;
    for (int k = 0; k < kReportKindCount; ++k) {
        const auto kind = static_cast<ReportKind>(k);
        for (const HidCapability& cap : collection.of(kind).button) queues[k].push_back({&cap, kind, true});
        for (const HidCapability& cap : collection.of(kind).value) queues[k].push_back({&cap, kind, false});
        // Buttons were queued before values, and the stable sort keeps that order where two data
        // indices are equal.
        std::stable_sort(queues[k].begin(), queues[k].end(), [](const Placed& a, const Placed& b) {
            return a.cap->dataIndexMin < b.cap->dataIndexMin;
        });
    }
    std::vector<Placed> order;
    std::array<size_t, kReportKindCount> next{};
    // Starts at 0, the top-level collection, whose own fields therefore go first when they head a
    // queue.
    uint16_t open = 0;
    for (;;) {
        int best = -1;
        // Only the heads of the queues compete, so the order within a kind cannot change. With
        // collection 0 open, an input waiting in collection 2 and an output in 1, the output goes
        // first; collection 1 is then open and keeps its turn as long as some head belongs to it.
        for (int k = 0; k < kReportKindCount; ++k) {
            if (next[k] == queues[k].size()) continue;
            const uint16_t link = queues[k][next[k]].cap->linkCollection;
            if (link == open) {
                best = k;
                break;
            }
            // The strict comparison gives a tie to the lower kind: input before output before
            // feature.
            if (best < 0 || link < queues[best][next[best]].cap->linkCollection) best = k;
        }
        if (best < 0) return order;
        order.push_back(queues[best][next[best]++]);
        open = order.back().cap->linkCollection;
    }
}

}  // namespace

HidCapabilityRecord AsWindowsReportsIt(const HidCapabilityRecord& record) {
    HidCapabilityRecord seen = record;
    for (HidCapabilityLists& lists : seen.collection.lists) {
        // Values lose their position only; size, count, limits and units stay and are compared.
        for (HidCapability& cap : lists.value) cap.bytePosition = cap.bitPosition = 0;
        for (HidCapability& cap : lists.button) {
            cap.bytePosition = cap.bitPosition = 0;
            cap.bitSize = cap.reportCount = 0;
            cap.logicalMin = cap.logicalMax = cap.physicalMin = cap.physicalMax = 0;
            cap.units = 0;
            cap.unitsExp = 0;
            cap.hasNull = false;
        }
    }
    return seen;
}

namespace {

bool SameCapability(const HidCapability& a, const HidCapability& b) {
    // Compares positions and button sizes too. That works because SameAsWindowsReports passes in
    // copies where those fields are already zero on both sides; on raw records a different layout
    // would count as a difference.
    return a.usagePage == b.usagePage && a.reportId == b.reportId && a.isAlias == b.isAlias &&
           a.bitField == b.bitField && a.linkCollection == b.linkCollection && a.linkUsage == b.linkUsage &&
           a.linkUsagePage == b.linkUsagePage && a.isRange == b.isRange && a.isStringRange == b.isStringRange &&
           a.isDesignatorRange == b.isDesignatorRange && a.isAbsolute == b.isAbsolute && a.hasNull == b.hasNull &&
           a.bitSize == b.bitSize && a.reportCount == b.reportCount && a.unitsExp == b.unitsExp &&
           a.units == b.units && a.logicalMin == b.logicalMin && a.logicalMax == b.logicalMax &&
           a.physicalMin == b.physicalMin && a.physicalMax == b.physicalMax && a.usageMin == b.usageMin &&
           a.usageMax == b.usageMax && a.stringMin == b.stringMin && a.stringMax == b.stringMax &&
           a.designatorMin == b.designatorMin && a.designatorMax == b.designatorMax &&
           a.dataIndexMin == b.dataIndexMin && a.dataIndexMax == b.dataIndexMax &&
           a.bytePosition == b.bytePosition && a.bitPosition == b.bitPosition;
}

bool SameCaps(const HidCaps& a, const HidCaps& b) {
    return a.usage == b.usage && a.usagePage == b.usagePage && a.inputReportByteLength == b.inputReportByteLength &&
           a.outputReportByteLength == b.outputReportByteLength &&
           a.featureReportByteLength == b.featureReportByteLength &&
           a.numberLinkCollectionNodes == b.numberLinkCollectionNodes &&
           a.numberInputButtonCaps == b.numberInputButtonCaps && a.numberInputValueCaps == b.numberInputValueCaps &&
           a.numberInputDataIndices == b.numberInputDataIndices &&
           a.numberOutputButtonCaps == b.numberOutputButtonCaps &&
           a.numberOutputValueCaps == b.numberOutputValueCaps &&
           a.numberOutputDataIndices == b.numberOutputDataIndices &&
           a.numberFeatureButtonCaps == b.numberFeatureButtonCaps &&
           a.numberFeatureValueCaps == b.numberFeatureValueCaps &&
           a.numberFeatureDataIndices == b.numberFeatureDataIndices;
}

bool SameLists(const std::vector<HidCapability>& a, const std::vector<HidCapability>& b) {
    // Given both ends of both lists, std::equal finds lists of different length unequal instead of
    // reading past the shorter one. The order of the capabilities matters as well.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameCapability);
}

}  // namespace

bool SameAsWindowsReports(const HidCapabilityRecord& a, const HidCapabilityRecord& b) {
    const HidCapabilityRecord x = AsWindowsReportsIt(a);
    const HidCapabilityRecord y = AsWindowsReportsIt(b);
    if (!SameCaps(x.collection.caps, y.collection.caps)) return false;
    if (x.longestInputReportByteLength != y.longestInputReportByteLength) return false;
    if (x.usageListLengths != y.usageListLengths) return false;
    for (int k = 0; k < kReportKindCount; ++k) {
        if (!SameLists(x.collection.lists[k].button, y.collection.lists[k].button)) return false;
        if (!SameLists(x.collection.lists[k].value, y.collection.lists[k].value)) return false;
    }
    return true;
}

std::vector<uint8_t> RebuiltDescriptor(const HidCapabilityRecord& record, std::string& why) {
    const HidCollectionCaps& collection = record.collection;
    const HidCaps& caps = collection.caps;
    ItemWriter out;
    // The page has to stand before the Collection item, which is where the parser gives a short
    // usage its page.
    out.global(kUsagePage, caps.usagePage, false);
    out.unsignedItem(kUsage, caps.usage);
    out.unsignedItem(kCollection, kApplication);

    // The link collection now open, where 0 means that only the application collection is. Link
    // collections are written side by side, never one inside another.
    uint16_t openNode = 0;
    // The number that the next Collection item will stand for. It only grows, as numbers follow
    // the order in which collections are opened.
    uint16_t nextNode = 1;
    // Empty link collections up to (not including) `node`.
    auto openEmptyNodesBefore = [&](uint16_t node) {
        for (; nextNode < node; ++nextNode) {
            out.unsignedItem(kCollection, kLogical);
            out.bare(kEndCollection);
        }
    };
    // Bits laid out so far for each kind and report ID, needed for the padding at the end.
    std::array<std::map<uint8_t, uint32_t>, kReportKindCount> reportBits;
    // 0 means no ID, and no Report ID item is written while it stays so. Going back to 0 after
    // another ID writes an item that the parser refuses, so such a record ends at the parse check
    // below.
    uint8_t reportId = 0;
    for (const Placed& placed : EmissionOrder(collection)) {
        const HidCapability& cap = *placed.cap;
        if (const std::optional<std::string> reason = Unplaceable(cap, placed.isButton)) {
            why = "the capabilities cannot be laid out as a descriptor: " + *reason;
            return {};
        }
        if (cap.linkCollection != openNode) {
            if (openNode != 0) out.bare(kEndCollection);
            openNode = 0;
            if (cap.linkCollection != 0) {
                // A closed collection cannot be entered again, as another Collection item would
                // get a new number. Fields in collections 1, 2 and 1 again, in a forced order, end
                // here.
                if (cap.linkCollection < nextNode) {
                    why = "the capabilities cannot be laid out as a descriptor: its link collections interleave";
                    return {};
                }
                // Fills gaps in the numbering: going from node 0 straight to node 2 first writes
                // an empty node 1, so that the next one really becomes 2.
                openEmptyNodesBefore(cap.linkCollection);
                out.global(kUsagePage, cap.linkUsagePage, false);
                out.unsignedItem(kUsage, cap.linkUsage);
                out.unsignedItem(kCollection, kLogical);
                openNode = cap.linkCollection;
                nextNode = static_cast<uint16_t>(openNode + 1);
            }
        }
        if (cap.reportId != reportId) {
            reportId = cap.reportId;
            out.global(kReportId, reportId, false);
        }
        const uint32_t size = placed.isButton ? 1 : cap.bitSize;
        const uint32_t count = placed.isButton ? UsageCount(cap) : cap.reportCount;
        // Repeated for each capability because opening a link collection may have changed the
        // page; the writer drops it if it is still the same.
        out.global(kUsagePage, cap.usagePage, false);
        // Buttons' limits and units: Windows reports none, a variable
        // button is one bit of 0 or 1.
        out.global(kLogicalMin, placed.isButton ? 0 : cap.logicalMin, true);
        out.global(kLogicalMax, placed.isButton ? 1 : cap.logicalMax, true);
        out.global(kPhysicalMin, placed.isButton ? 0 : cap.physicalMin, true);
        out.global(kPhysicalMax, placed.isButton ? 0 : cap.physicalMax, true);
        out.global(kUnitExponent, placed.isButton ? 0 : cap.unitsExp, false);
        out.global(kUnit, placed.isButton ? 0 : cap.units, false);
        out.global(kReportSize, size, false);
        out.global(kReportCount, count, false);
        if (cap.isRange) {
            out.unsignedItem(kUsageMin, cap.usageMin);
            out.unsignedItem(kUsageMax, cap.usageMax);
        } else {
            out.unsignedItem(kUsage, cap.usageMin);
        }
        // Comes last, since the main item is what takes up the globals and usages written before
        // it.
        out.unsignedItem(kMainItemOf[static_cast<int>(placed.kind)], cap.bitField);
        reportBits[static_cast<int>(placed.kind)][reportId] += size * count;
    }
    if (openNode != 0) out.bare(kEndCollection);
    // Nodes after the last one used hold no fields but still count: with 4 nodes reported and
    // nextNode at 2, nodes 2 and 3 are added empty.
    openEmptyNodesBefore(caps.numberLinkCollectionNodes);

    // Each kind padded to its reported length, in its longest report.
    for (int k = 0; k < kReportKindCount; ++k) {
        const uint16_t length = caps.reportByteLength(static_cast<ReportKind>(k));
        if (length == 0) continue;
        // The reported length includes the report ID byte, so 9 bytes leave 64 bits for fields. A
        // length of 0 was skipped above and cannot wrap around here.
        const uint32_t target = (static_cast<uint32_t>(length) - 1) * 8;
        auto longest = std::max_element(reportBits[k].begin(), reportBits[k].end(),
                                        [](const auto& a, const auto& b) { return a.second < b.second; });
        // A kind with a length but no fields has no entry in the map; its padding goes into the
        // report whose ID was written last.
        const uint8_t id = longest == reportBits[k].end() ? reportId : longest->first;
        uint32_t bits = longest == reportBits[k].end() ? 0 : longest->second;
        if (bits > target) {
            why = "the capabilities cannot be laid out as a descriptor: its fields take more than its reports hold";
            return {};
        }
        // The last ID written may belong to another report, and the padding would then lengthen
        // the wrong one.
        if (bits < target && id != 0) out.global(kReportId, id, false);
        while (bits < target) {
            // Whole bytes go first, at most 255 at a time so that the count fits in one byte, then
            // the odd bits as a single field. Missing 2045 bits become 255 fields of 8 bits and
            // one of 5.
            const uint32_t chunk = std::min(target - bits, kPaddingChunk);
            const uint32_t bytes = chunk / 8;
            out.global(kReportSize, bytes > 0 ? 8 : chunk, false);
            out.global(kReportCount, bytes > 0 ? bytes : 1, false);
            out.unsignedItem(kMainItemOf[k], kMainConstant);
            bits += bytes > 0 ? bytes * 8 : chunk;
        }
    }
    out.bare(kEndCollection);
    std::vector<uint8_t> descriptor = out.take();

    // What a replay will derive from it.
    ParsedDescriptor parsed;
    DescriptorError error;
    HidCapabilityRecord replayed;
    // The record is asked for only after a successful parse, as a failed one leaves `parsed`
    // empty.
    if (!ParseReportDescriptor(descriptor, parsed, error) || !CapabilityRecordOf(parsed, replayed)) {
        why = "the descriptor made of the capabilities does not parse: " + error.reason;
        return {};
    }
    // The final word on every rule the layout relies on, such as data indices, node count and
    // report lengths: a difference that the earlier checks do not name is caught here, and no
    // bytes are returned.
    if (!SameAsWindowsReports(replayed, record)) {
        why = "a descriptor made of the capabilities would not give the same capabilities again";
        return {};
    }
    return descriptor;
}

}  // namespace qzdev::descriptor
