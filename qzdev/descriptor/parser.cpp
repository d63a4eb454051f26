// The parser walks the descriptor item by item: FetchItem decodes one item,
// a table indexed by the item type hands it to the main, global or local
// handler, and every main item ends by resetting the local state. Each
// top-level collection gets its own CollectionCapsBuilder.
#include "descriptor/parser.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "descriptor/builder.h"
#include "descriptor/items.h"

namespace qzdev {

namespace {

using descriptor::CollectionCapsBuilder;
using descriptor::FetchItem;
using descriptor::FetchResult;
using descriptor::GlobalState;
using descriptor::IndexRange;
using descriptor::Item;
using descriptor::UsageEntry;
namespace main_tag = descriptor::main_tag;
namespace global_tag = descriptor::global_tag;
namespace local_tag = descriptor::local_tag;

// A Usage Minimum or Maximum waiting for its partner.
struct UsageBound {
    // Start of the bound's own item, so that addField can blame an unpaired bound there and not at
    // the main item that exposed it.
    size_t offset = 0;
    // Set only for a four-byte item. Without it `page` means nothing, and the bound takes its
    // partner's page or, if neither has one, the page in force.
    bool hasPage = false;
    uint16_t page = 0;
    uint16_t usage = 0;
};

// Local items: apply to the next main item only.
struct LocalState {
    // Kept in item order, since openCollection takes the first entry. A range is one entry
    // whatever its width, so the limit in pushUsage counts entries, not single usages.
    std::vector<UsageEntry> usages;
    std::optional<UsageBound> usageMinimum;
    std::optional<UsageBound> usageMaximum;
    std::optional<uint16_t> stringIndex, stringMinimum, stringMaximum;
    std::optional<uint16_t> designatorIndex, designatorMinimum, designatorMaximum;
    // Kept apart from the counter below, which has to survive the close: it is what tells a second
    // set from the first.
    bool inDelimiter = false;
    int delimiterSets = 0;  // delimiter sets opened so far
};

// One level of the collection stack. The offset lets checkEnd point at a collection left open; the
// link node is 0 for the top level and the number from addLinkCollection for a nested one.
struct OpenCollection {
    size_t offset = 0;
    uint16_t linkNode = 0;
};

// A complete minimum and maximum pair wins over a single index, and a lone bound counts for
// nothing. Minimum 4 and maximum 6 give the range 4 to 6 even if index 9 was set too; index 9
// alone gives 9 to 9, not marked as a range.
std::optional<IndexRange> MakeIndexRange(std::optional<uint16_t> index, std::optional<uint16_t> minimum,
                                         std::optional<uint16_t> maximum) {
    if (minimum && maximum) return IndexRange{true, *minimum, *maximum};
    if (index) return IndexRange{false, *index, *index};
    return std::nullopt;
}

// Serves one descriptor: parse does not clear the stacks or the state, so each run needs a new
// object. It writes straight into the caller's result and error, which must outlive it, and leaves
// a half-filled result behind on failure for ParseReportDescriptor to clear.
class DescriptorParser {
public:
    DescriptorParser(ParsedDescriptor& out, DescriptorError& error) : out_(out), error_(error) {}

    bool parse(std::span<const uint8_t> descriptor);

private:
    bool parseMain(const Item& item);
    bool parseGlobal(const Item& item);
    bool parseLocal(const Item& item);
    bool parseReserved(const Item& item);

    bool openCollection(const Item& item);
    bool closeCollection(const Item& item);
    bool addField(const Item& item, ReportKind kind);
    bool addUsage(const Item& item);
    bool addUsageBound(const Item& item, std::optional<UsageBound>& bound);
    bool pushUsage(const Item& item, const UsageEntry& entry);
    bool checkEnd(size_t endOffset);
    // Only the first set of a delimited list of usages counts; the sets after
    // it name the same control again.
    bool inAlternativeUsages() const { return local_.inDelimiter && local_.delimiterSets > 1; }

    // Returns false so that a handler can record the error and stop in one statement; parse then
    // passes the false on and fetches no further item.
    bool fail(size_t offset, std::string reason) {
        error_.offset = offset;
        error_.reason = std::move(reason);
        return false;
    }

    ParsedDescriptor& out_;
    DescriptorError& error_;

    // Survives main items, unlike local_: a value set once holds for all later fields until
    // another item or a Pop replaces it.
    GlobalState global_;
    std::array<GlobalState, descriptor::kMaxPushDepth> globalStack_;
    // Parallel to globalStack_: the same index gives the place of the Push that saved that state.
    // Entries from pushDepth_ upwards are stale in both.
    std::array<size_t, descriptor::kMaxPushDepth> pushOffsets_{};
    size_t pushDepth_ = 0;

    LocalState local_;

    std::array<OpenCollection, descriptor::kMaxCollectionDepth> collectionStack_;
    size_t collectionDepth_ = 0;
    // Holds a builder exactly while collectionDepth_ is above 0. The handlers test the depth
    // before they dereference it, so the two must change together.
    std::optional<CollectionCapsBuilder> topLevel_;
};

bool DescriptorParser::parse(std::span<const uint8_t> descriptor) {
    // A descriptor of exactly the maximum size still passes. The offset reported is that of the
    // first byte too many.
    if (descriptor.size() > kMaxDescriptorSize) {
        return fail(kMaxDescriptorSize, "descriptor longer than " + std::to_string(kMaxDescriptorSize) + " bytes");
    }
    // One handler per item type, indexed by the type.
    using Handler = bool (*)(DescriptorParser&, const Item&);
    // The order is fixed by the numeric item type: 0 main, 1 global, 2 local, 3 reserved. The
    // index is not checked, so a new type value would need its own entry here.
    static constexpr Handler kDispatch[] = {
        [](DescriptorParser& p, const Item& item) { return p.parseMain(item); },
        [](DescriptorParser& p, const Item& item) { return p.parseGlobal(item); },
        [](DescriptorParser& p, const Item& item) { return p.parseLocal(item); },
        [](DescriptorParser& p, const Item& item) { return p.parseReserved(item); },
    };
    size_t offset = 0;
    for (;;) {
        Item item;
        switch (FetchItem(descriptor, offset, item)) {
        case FetchResult::End: return checkEnd(offset);
        case FetchResult::Truncated: return fail(offset, "item truncated");
        case FetchResult::Item: break;
        }
        // Refused before the dispatch, so the handlers only have to deal with short items.
        if (item.isLong) return fail(offset, "long item (not supported)");
        if (!kDispatch[static_cast<size_t>(item.type)](*this, item)) return false;
        // The next fetch starts here, so the length has to cover the whole item, prefix included;
        // a length of 0 would keep the loop on the same item.
        offset += item.length;
    }
}

bool DescriptorParser::parseMain(const Item& item) {
    bool ok = true;
    switch (item.tag) {
    case main_tag::kCollection: ok = openCollection(item); break;
    case main_tag::kEndCollection: ok = closeCollection(item); break;
    case main_tag::kInput: ok = addField(item, ReportKind::Input); break;
    case main_tag::kOutput: ok = addField(item, ReportKind::Output); break;
    case main_tag::kFeature: ok = addField(item, ReportKind::Feature); break;
    default: break;  // reserved main tags carry nothing
    }
    // Has to come after the handler, which still reads the usages and indices gathered for this
    // item.
    local_ = LocalState{};  // every main item ends the local state
    return ok;
}

bool DescriptorParser::parseGlobal(const Item& item) {
    switch (item.tag) {
    case global_tag::kUsagePage:
        // Checked before the cast, which would otherwise turn page 0x10001 into page 1 without a
        // word.
        if (item.data > 0xFFFF) return fail(item.offset, "usage page above 0xFFFF");
        global_.usagePage = static_cast<uint16_t>(item.data);
        return true;
    case global_tag::kLogicalMinimum: global_.logicalMinimum = item.signedData(); return true;
    case global_tag::kLogicalMaximum: global_.logicalMaximum = item.signedData(); return true;
    case global_tag::kPhysicalMinimum: global_.physicalMinimum = item.signedData(); return true;
    case global_tag::kPhysicalMaximum: global_.physicalMaximum = item.signedData(); return true;
    case global_tag::kUnitExponent: global_.unitExponent = item.data; return true;
    case global_tag::kUnit: global_.unit = item.data; return true;
    case global_tag::kReportSize:
        if (item.data > descriptor::kMaxReportSize) {
            return fail(item.offset, "report size " + std::to_string(item.data) + " above the limit of " +
                                         std::to_string(descriptor::kMaxReportSize) + " bits");
        }
        global_.reportSize = item.data;
        return true;
    case global_tag::kReportCount:
        if (item.data > descriptor::kMaxReportCount) {
            return fail(item.offset, "report count " + std::to_string(item.data) + " above the limit of " +
                                         std::to_string(descriptor::kMaxReportCount));
        }
        global_.reportCount = item.data;
        return true;
    case global_tag::kReportId:
        // An ID of 0 is refused because 0 stands for a report without an ID.
        if (item.data == 0) return fail(item.offset, "report id 0 is invalid");
        if (item.data > 0xFF) return fail(item.offset, "report id above 255");
        global_.reportId = static_cast<uint8_t>(item.data);
        // Not part of the global state: a Pop can bring back an earlier report ID but does not
        // undo this flag.
        out_.usesReportIds = true;
        return true;
    case global_tag::kPush:
        if (pushDepth_ == descriptor::kMaxPushDepth) {
            return fail(item.offset, "push nested deeper than " + std::to_string(descriptor::kMaxPushDepth));
        }
        // Uses the depth before the next line raises it, so that both stacks fill the same slot.
        pushOffsets_[pushDepth_] = item.offset;
        globalStack_[pushDepth_++] = global_;
        return true;
    case global_tag::kPop:
        if (pushDepth_ == 0) return fail(item.offset, "pop without push");
        // Replaces the whole state at once, report ID, size and count included, not just the
        // values changed since the Push.
        global_ = globalStack_[--pushDepth_];
        return true;
    default: return fail(item.offset, "reserved global item tag " + std::to_string(item.tag));
    }
}

bool DescriptorParser::parseLocal(const Item& item) {
    const auto value16 = static_cast<uint16_t>(item.data);
    switch (item.tag) {
    case local_tag::kUsage: return addUsage(item);
    case local_tag::kUsageMinimum: return addUsageBound(item, local_.usageMinimum);
    case local_tag::kUsageMaximum: return addUsageBound(item, local_.usageMaximum);
    case local_tag::kDesignatorIndex: local_.designatorIndex = value16; return true;
    case local_tag::kDesignatorMinimum: local_.designatorMinimum = value16; return true;
    case local_tag::kDesignatorMaximum: local_.designatorMaximum = value16; return true;
    case local_tag::kStringIndex: local_.stringIndex = value16; return true;
    case local_tag::kStringMinimum: local_.stringMinimum = value16; return true;
    case local_tag::kStringMaximum: local_.stringMaximum = value16; return true;
    case local_tag::kDelimiter:
        // Nonzero opens a set and 0 closes it. Only opening counts, so during the first set the
        // counter is 1 and the usages are kept; from the second on, inAlternativeUsages makes
        // addUsage and addUsageBound drop them.
        if (item.data != 0) {
            if (local_.inDelimiter) return fail(item.offset, "nested delimiter");
            local_.inDelimiter = true;
            ++local_.delimiterSets;
        } else {
            if (!local_.inDelimiter) return fail(item.offset, "close delimiter without open");
            local_.inDelimiter = false;
        }
        return true;
    default: return true;  // reserved local tags carry nothing
    }
}

// A reserved item carries nothing.
bool DescriptorParser::parseReserved(const Item&) { return true; }

bool DescriptorParser::openCollection(const Item& item) {
    if (collectionDepth_ == descriptor::kMaxCollectionDepth) {
        return fail(item.offset, "collections nested deeper than " + std::to_string(descriptor::kMaxCollectionDepth));
    }
    // The page is looked up now and not when the usage was read: a Usage Page item between a short
    // usage and its collection still takes effect.
    uint16_t page = global_.usagePage;
    uint16_t usage = 0;
    if (!local_.usages.empty()) {
        // Only the first usage names the collection; a range there counts by its minimum. With no
        // usage at all the collection gets usage 0 on the current page.
        const UsageEntry& first = local_.usages.front();
        if (first.hasPage) page = first.page;
        usage = first.min;
    }
    uint16_t linkNode = 0;
    if (collectionDepth_ == 0) {
        topLevel_.emplace(page, usage);
    } else {
        linkNode = topLevel_->addLinkCollection(page, usage);
    }
    // Pushed only after the builder knows the collection, as fields that follow take their link
    // node from this entry.
    collectionStack_[collectionDepth_++] = {item.offset, linkNode};
    return true;
}

bool DescriptorParser::closeCollection(const Item& item) {
    if (collectionDepth_ == 0) return fail(item.offset, "end collection without collection");
    // Closing a nested collection only lowers the depth, which makes its parent the target of
    // later fields. Reaching 0 completes a top-level collection, so the results keep the order in
    // which those collections stand.
    if (--collectionDepth_ == 0) {
        out_.collections.push_back(topLevel_->finish());
        topLevel_.reset();
    }
    return true;
}

bool DescriptorParser::addField(const Item& item, ReportKind kind) {
    if (collectionDepth_ == 0) return fail(item.offset, "main item outside any collection");
    if (local_.inDelimiter) return fail(item.offset, "main item inside an open delimiter");
    // addUsageBound clears both bounds as soon as they pair up, so one still set here never found
    // its partner.
    if (local_.usageMinimum) {
        return fail(local_.usageMinimum->offset, "usage minimum without usage maximum");
    }
    if (local_.usageMaximum) {
        return fail(local_.usageMaximum->offset, "usage maximum without usage minimum");
    }

    descriptor::MainField field;
    field.kind = kind;
    field.flags = item.data;
    // Points at the live state, not at a copy: the next global item changes what it shows, so it
    // is good for this call only.
    field.global = &global_;
    field.usages = local_.usages;
    field.strings = MakeIndexRange(local_.stringIndex, local_.stringMinimum, local_.stringMaximum);
    field.designators = MakeIndexRange(local_.designatorIndex, local_.designatorMinimum, local_.designatorMaximum);
    // The innermost open collection; the depth check above keeps this index from going below 0.
    field.linkCollection = collectionStack_[collectionDepth_ - 1].linkNode;
    // A null result means that the field was accepted; otherwise the text becomes the error
    // reason.
    if (const char* reason = topLevel_->addField(field)) return fail(item.offset, reason);
    return true;
}

// A usage of one or two bytes is on the usage page in force at the main
// item; a four-byte usage carries its page in its high half.
bool DescriptorParser::addUsage(const Item& item) {
    if (inAlternativeUsages()) return true;
    UsageEntry entry;
    entry.hasPage = item.dataSize == 4;
    // The four-byte value 0x00090001 gives page 9, usage 1. For a shorter item hasPage is false
    // and this value is not to be used.
    entry.page = static_cast<uint16_t>(item.data >> 16);
    entry.min = entry.max = static_cast<uint16_t>(item.data);
    return pushUsage(item, entry);
}

// Usage Minimum and Maximum make one range once both are there, whatever
// their order.
bool DescriptorParser::addUsageBound(const Item& item, std::optional<UsageBound>& bound) {
    if (inAlternativeUsages()) return true;
    // `bound` refers to one of the two members in local_, so this store is what the pair test
    // below sees. A repeated minimum or maximum replaces the one still waiting.
    bound = UsageBound{item.offset, item.dataSize == 4, static_cast<uint16_t>(item.data >> 16),
                       static_cast<uint16_t>(item.data)};
    if (!local_.usageMinimum || !local_.usageMaximum) return true;

    // Copied out first, because the resets free both slots for another range in the same main
    // item.
    const UsageBound minimum = *local_.usageMinimum;
    const UsageBound maximum = *local_.usageMaximum;
    local_.usageMinimum.reset();
    local_.usageMaximum.reset();
    if (minimum.hasPage && maximum.hasPage && minimum.page != maximum.page) {
        return fail(item.offset, "usage range spans two usage pages");
    }
    if (minimum.usage > maximum.usage) return fail(item.offset, "usage minimum above usage maximum");
    UsageEntry entry;
    entry.isRange = true;
    entry.hasPage = minimum.hasPage || maximum.hasPage;
    // One bound with a page is enough: minimum 0x00090001 with a two-byte maximum 3 gives usages 1
    // to 3 on page 9.
    entry.page = minimum.hasPage ? minimum.page : maximum.page;
    entry.min = minimum.usage;
    entry.max = maximum.usage;
    return pushUsage(item, entry);
}

bool DescriptorParser::pushUsage(const Item& item, const UsageEntry& entry) {
    if (local_.usages.size() == descriptor::kMaxUsagesPerMainItem) {
        return fail(item.offset,
                    "more than " + std::to_string(descriptor::kMaxUsagesPerMainItem) + " usages for one main item");
    }
    local_.usages.push_back(entry);
    return true;
}

bool DescriptorParser::checkEnd(size_t endOffset) {
    // Reports the innermost collection left open, whose entry is on top of the stack.
    if (collectionDepth_ > 0) {
        return fail(collectionStack_[collectionDepth_ - 1].offset, "collection without end collection");
    }
    if (pushDepth_ > 0) return fail(pushOffsets_[pushDepth_ - 1], "push without pop");
    if (local_.inDelimiter) return fail(endOffset, "delimiter open at end of descriptor");
    // Done once at the end because the length spans all collections, while each builder knows only
    // its own.
    for (const HidCollectionCaps& collection : out_.collections) {
        out_.longestInputReportByteLength =
            std::max(out_.longestInputReportByteLength, collection.caps.inputReportByteLength);
    }
    return true;
}

}  // namespace

bool ParseReportDescriptor(std::span<const uint8_t> descriptor, ParsedDescriptor& out, DescriptorError& error) {
    out = ParsedDescriptor{};
    error = DescriptorError{};
    DescriptorParser parser(out, error);
    if (parser.parse(descriptor)) return true;
    // Collections completed before the error are dropped too, so a caller never gets part of a
    // descriptor.
    out = ParsedDescriptor{};
    return false;
}

bool CapabilityRecordOf(const ParsedDescriptor& parsed, HidCapabilityRecord& out) {
    // The record describes the first top-level collection alone, but its longest input report is
    // taken over all of them.
    if (parsed.collections.empty()) return false;
    out = RecordOfCollection(parsed.collections.front(), parsed.longestInputReportByteLength);
    return true;
}

}  // namespace qzdev
