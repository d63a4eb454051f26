/*
 * Turns descriptor bytes into aligned text. DescribeItems walks the items with FetchItem and
 * carries two pieces of state from one to the next: the collection depth, which sets the indent,
 * and the usage page, which decides how a later Usage is named. For a short item, ItemText chooses
 * the wording by type and tag from the tables below, and Line joins bytes, text and offset into
 * columns.
 */
#include "descriptor/item_listing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>

#include "descriptor/items.h"

namespace qzdev::descriptor {

namespace {

// The longest short item has five bytes, which take 29 characters with their commas, so it still
// fits the column with space to spare.
constexpr size_t kBytesColumnWidth = 31;
// Counts the comment marker and the indent too. A longer comment is not cut; it pushes its offset
// to the right.
constexpr size_t kCommentColumnWidth = 39;
// Deeper collections are indented no further, so a line stays bounded.
constexpr size_t kMaxIndent = 32;

// The names view string literals, so a view handed out by Lookup stays valid for the whole run.
struct Named {
    uint16_t code;
    std::string_view name;
};

// Need not be complete: UsagePageName falls back to the number for a page without an entry.
constexpr Named kUsagePageNames[] = {
    {0x01, "Generic Desktop"},
    {0x02, "Simulation Controls"},
    {0x03, "VR Controls"},
    {0x04, "Sport Controls"},
    {0x05, "Game Controls"},
    {0x06, "Generic Device Controls"},
    {0x07, "Keyboard/Keypad"},
    {0x08, "LED"},
    {0x09, "Button"},
    {0x0A, "Ordinal"},
    {0x0B, "Telephony"},
    {0x0C, "Consumer"},
    {0x0D, "Digitizers"},
    {0x0F, "Physical Interface Device"},
    {0x14, "Alphanumeric Display"},
    {0x40, "Medical Instrument"},
    {0x59, "Lighting and Illumination"},
};

// Holds for page 0x01 only, so UsageName must settle the page before it looks here.
constexpr Named kGenericDesktopUsageNames[] = {
    {0x01, "Pointer"},
    {0x02, "Mouse"},
    {0x04, "Joystick"},
    {0x05, "Game Pad"},
    {0x06, "Keyboard"},
    {0x07, "Keypad"},
    {0x08, "Multi-axis Controller"},
    {0x30, "X"},
    {0x31, "Y"},
    {0x32, "Z"},
    {0x33, "Rx"},
    {0x34, "Ry"},
    {0x35, "Rz"},
    {0x36, "Slider"},
    {0x37, "Dial"},
    {0x38, "Wheel"},
    {0x39, "Hat switch"},
    {0x3D, "Start"},
    {0x3E, "Select"},
    {0x80, "System Control"},
};

// Indexed by the Collection item's value, so the order is significant: 0 is Physical, 1 is
// Application.
constexpr std::string_view kCollectionKinds[] = {"Physical",    "Application",  "Logical",       "Report",
                                                 "Named Array", "Usage Switch", "Usage Modifier"};

// Item names by tag, one table per item type; empty where a tag is reserved.
constexpr std::array<std::string_view, 16> kMainNames = {
    "", "", "", "", "", "", "", "", "Input", "Output", "Collection", "Feature", "End Collection"};
// The position is the tag and must agree with global_tag. The table has 16 slots because a short
// item's tag has four bits; the last four stay empty and mark reserved tags.
constexpr std::array<std::string_view, 16> kGlobalNames = {"Usage Page",
                                                           "Logical Minimum",
                                                           "Logical Maximum",
                                                           "Physical Minimum",
                                                           "Physical Maximum",
                                                           "Unit Exponent",
                                                           "Unit",
                                                           "Report Size",
                                                           "Report ID",
                                                           "Report Count",
                                                           "Push",
                                                           "Pop"};
// The empty seventh entry keeps String Index at its tag, 7.
constexpr std::array<std::string_view, 16> kLocalNames = {
    "Usage", "Usage Minimum", "Usage Maximum",  "Designator Index", "Designator Minimum", "Designator Maximum",
    "",      "String Index",  "String Minimum", "String Maximum",   "Delimiter"};

// Main item data bits, each named when set or, for the first three, both ways.
struct MainFlag {
    uint32_t bit;
    std::string_view set;
    std::string_view clear;  // empty: nothing is said when the bit is clear
};
// The order here is the order of the words in the listing.
constexpr MainFlag kMainFlags[] = {
    {0x001, "Cnst", "Data"}, {0x002, "Var", "Arr"}, {0x004, "Rel", "Abs"}, {0x008, "Wrap", ""}, {0x010, "NonLin", ""},
    {0x020, "NoPref", ""},   {0x040, "Null", ""},   {0x080, "Vol", ""},    {0x100, "Buff", ""},
};

// An empty result leaves the fallback to the caller, as pages and usages print their unknown codes
// differently.
std::optional<std::string_view> Lookup(std::span<const Named> table, uint32_t code) {
    for (const Named& entry : table)
        if (entry.code == code) return entry.name;
    return std::nullopt;
}

std::string Hex(uint32_t value, int digits) {
    // The digit count is a minimum, so a larger value widens the text: 0x123 with two digits gives
    // 0x123. Eight digits with prefix and terminator take 11 characters.
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*x", digits, static_cast<unsigned>(value));
    return text;
}

// Takes the full 32 bits because a Usage Page item can carry four data bytes; a value above 0xFFFF
// prints as bare hex. 0xFF00 gives "Vendor Usage Page 0xff00" and 0x0E gives "0x000e".
std::string UsagePageName(uint32_t page) {
    if (const std::optional<std::string_view> name = Lookup(kUsagePageNames, page)) return std::string(*name);
    if (page >= 0xFF00 && page <= 0xFFFF) return "Vendor Usage Page " + Hex(page, 4);
    return Hex(page, 4);
}

// A usage with a 4-byte value names its own page in the upper half.
std::string UsageName(const Item& item, uint16_t page) {
    uint32_t usage = item.data;
    // Data 0x00010030 becomes page 1 and usage 0x30, hence "X", whatever page was passed in.
    if (item.dataSize == 4) {
        page = static_cast<uint16_t>(item.data >> 16);
        usage = item.data & 0xFFFF;
    }
    if (page == 0x01)
        if (const std::optional<std::string_view> name = Lookup(kGenericDesktopUsageNames, usage))
            return std::string(*name);
    // A usage that brings its own page shows it, since it may differ from the current one:
    // 0x00090003 reads "Button 3", while a one-byte 3 under page 9 reads just "3".
    return item.dataSize == 4 ? UsagePageName(page) + " " + std::to_string(usage) : std::to_string(usage);
}

// 0x02 gives "Data,Var,Abs". The first three flags have a word for either state, so the text is
// never empty; bits without a table entry are left out.
std::string MainFlags(uint32_t data) {
    std::string text;
    for (const MainFlag& flag : kMainFlags) {
        const std::string_view word = (data & flag.bit) ? flag.set : flag.clear;
        if (word.empty()) continue;
        if (!text.empty()) text += ',';
        text += word;
    }
    return text;
}

std::string CollectionKind(uint32_t kind) {
    if (kind < std::size(kCollectionKinds)) return std::string(kCollectionKinds[kind]);
    // Both 0x07 to 0x7F and values above 0xFF fall through to Reserved.
    if (kind >= 0x80 && kind <= 0xFF) return "Vendor Defined " + Hex(kind, 2);
    return "Reserved " + Hex(kind, 2);
}

// The name of a short item and its value in brackets.
std::string ItemText(const Item& item, uint16_t usagePage) {
    // Despite its name this holds the bracketed value that reserved tags append. It is empty only
    // for an item without data bytes, so a zero that was actually carried still shows as (0).
    const std::string valueless = item.dataSize == 0 ? "" : " (" + std::to_string(item.data) + ")";
    switch (item.type) {
    case ItemType::Main: {
        // The tag of a short item is below 16 and cannot index past the table. Long items have
        // eight-bit tags, but their type is Reserved, so they reach none of the three tables.
        const std::string_view name = kMainNames[item.tag];
        if (name.empty()) return "Reserved Main Item " + Hex(item.tag, 1) + valueless;
        if (item.tag == main_tag::kEndCollection) return std::string(name);
        if (item.tag == main_tag::kCollection) return std::string(name) + " (" + CollectionKind(item.data) + ")";
        return std::string(name) + " (" + MainFlags(item.data) + ")";
    }
    case ItemType::Global: {
        const std::string_view name = kGlobalNames[item.tag];
        if (name.empty()) return "Reserved Global Item " + Hex(item.tag, 1) + valueless;
        switch (item.tag) {
        case global_tag::kUsagePage: return std::string(name) + " (" + UsagePageName(item.data) + ")";
        case global_tag::kLogicalMinimum:
        case global_tag::kLogicalMaximum:
        case global_tag::kPhysicalMinimum:
        case global_tag::kPhysicalMaximum:
        // These values can be negative, so they are read at their own byte count: a one-byte 0x81
        // prints -127, where the raw data would print 129.
        case global_tag::kUnitExponent: return std::string(name) + " (" + std::to_string(item.signedData()) + ")";
        case global_tag::kUnit:
            // Two digits per data byte, so the text shows the size the item was coded with; at
            // least two, because an item without data would otherwise ask for a width of zero.
            return std::string(name) + " (" + Hex(item.data, 2 * std::max<int>(item.dataSize, 1)) + ")";
        case global_tag::kPush:
        case global_tag::kPop: return std::string(name);
        default: return std::string(name) + " (" + std::to_string(item.data) + ")";
        }
    }
    case ItemType::Local: {
        const std::string_view name = kLocalNames[item.tag];
        if (name.empty()) return "Reserved Local Item " + Hex(item.tag, 1) + valueless;
        if (item.tag == local_tag::kUsage) return std::string(name) + " (" + UsageName(item, usagePage) + ")";
        if (item.tag == local_tag::kDelimiter) return std::string(name) + (item.data == 1 ? " (Open)" : " (Close)");
        // Usage Minimum and Usage Maximum end here too and print as plain decimal numbers, without
        // a name.
        return std::string(name) + " (" + std::to_string(item.data) + ")";
    }
    case ItemType::Reserved: break;
    }
    return "Reserved Item " + Hex(item.tag, 1) + valueless;
}

std::string Line(std::span<const uint8_t> bytes, size_t depth, const std::string& text, size_t offset) {
    std::string line;
    for (const uint8_t byte : bytes) line += Hex(byte, 2) + ", ";
    // Drops the space after the last comma; the test guards against calling pop_back on an empty
    // string.
    if (!line.empty()) line.pop_back();
    // The size plus one guarantees a separating space even when the bytes fill or exceed the
    // column; resize to the width alone would cut them.
    line.resize(std::max(line.size() + 1, kBytesColumnWidth), ' ');
    std::string comment = "// " + std::string(std::min(depth, kMaxIndent), ' ') + text;
    comment.resize(std::max(comment.size() + 1, kCommentColumnWidth), ' ');
    return line + comment + std::to_string(offset);
}

}  // namespace

std::vector<std::string> DescribeItems(std::span<const uint8_t> descriptor) {
    std::vector<std::string> lines;
    size_t depth = 0;
    uint16_t usagePage = 0;
    Item item;
    // Has no condition because only End and Truncated leave the loop. A decoded item is at least
    // one byte long, so the offset moves forward each time.
    for (size_t offset = 0;; offset += item.length) {
        const FetchResult result = FetchItem(descriptor, offset, item);
        if (result == FetchResult::End) break;
        if (result == FetchResult::Truncated) {
            const size_t left = descriptor.size() - offset;
            const std::span<const uint8_t> rest = descriptor.subspan(offset);
            // A truncated long item can leave many bytes, so at most three are shown and the text
            // gives the full count.
            lines.push_back(Line(rest.first(std::min<size_t>(left, 3)), depth,
                                 "Truncated item: runs past the end (" + std::to_string(left) +
                                     (left == 1 ? " byte" : " bytes") + " left)",
                                 offset));
            // Must stop here: FetchItem leaves the length at 0 for a truncated item, so going on
            // would read the same offset forever.
            break;
        }
        // FetchItem has already checked that prefix, size and tag are present, so taking three
        // bytes stays in bounds.
        if (item.isLong) {
            // Only the item's opening bytes are shown: its data can be 255 bytes.
            lines.push_back(
                Line(descriptor.subspan(offset, 3), depth,
                     "Long Item (tag " + Hex(item.tag, 2) + ", " + std::to_string(item.length - 3) + " data bytes)",
                     offset));
            continue;
        }
        // Lowered before the line is built and raised only after it, so End Collection lines up
        // with its Collection and the items between sit one deeper. An unmatched End Collection
        // leaves the depth at 0, where a decrement would wrap the unsigned number.
        if (item.type == ItemType::Main && item.tag == main_tag::kEndCollection && depth > 0) --depth;
        lines.push_back(Line(descriptor.subspan(offset, item.length), depth, ItemText(item, usagePage), offset));
        if (item.type == ItemType::Main && item.tag == main_tag::kCollection) ++depth;
        if (item.type == ItemType::Global && item.tag == global_tag::kUsagePage)
            usagePage = static_cast<uint16_t>(item.data);
    }
    return lines;
}

}  // namespace qzdev::descriptor
