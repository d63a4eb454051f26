// The report descriptor parser: faults and limits with their offsets, and
// the capability rules that the captured fixtures do not pin down alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "descriptor/hid_fixtures.h"
#include "descriptor/parser.h"

namespace qzdev {
namespace {

using ::testing::HasSubstr;
using testing::HexToBytes;

// Decodes the hex once and appends it the given number of times, so a case can sit exactly on a
// limit or one past it.
std::vector<uint8_t> Repeat(std::string_view hex, size_t times) {
    const std::vector<uint8_t> once = HexToBytes(hex);
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < times; ++i) bytes.insert(bytes.end(), once.begin(), once.end());
    return bytes;
}

// Parses a descriptor that must be valid. It returns a value, and gtest's ASSERT macros work only
// in void functions, so a failure is recorded with EXPECT and the result is still returned.
// Callers therefore assert the number of collections before they index into them.
ParsedDescriptor ParseOk(const std::vector<uint8_t>& descriptor) {
    ParsedDescriptor parsed;
    DescriptorError error;
    EXPECT_TRUE(ParseReportDescriptor(descriptor, parsed, error)) << "offset " << error.offset << ": " << error.reason;
    return parsed;
}

// ---- Faults and limits ----

struct MalformedCase {
    // Becomes the last part of the test's name, so it must be unique and use only letters, digits
    // and underscores.
    const char* name;
    std::vector<uint8_t> descriptor;
    // Byte offset of the item the parser must blame, counted from the start of the descriptor. It
    // is not always where the parser notices the fault: a collection left open is blamed on the
    // item that opened it.
    size_t offset;
    // Only a part of the expected message, so the parser may add details around it.
    const char* reason;
};

// The low two bits of an item's first byte give its data size, with 3 meaning four bytes. In "05
// 01 26 ff" the item 26 at offset 2 wants two bytes and finds one. In MissingEndCollection the c0
// closes the inner collection opened at 8, so the outer one at 4 is left open. A usage minimum
// without its maximum is blamed at 6, not at the main item at 8. The repeated rows fail at the
// first item past the limit: the 33rd two-byte collection starts at 64, the 1025th usage at 2048.
const MalformedCase kMalformed[] = {
    {"TruncatedOneByteItem", HexToBytes("05"), 0, "item truncated"},
    {"TruncatedTwoByteItem", HexToBytes("05 01 26 ff"), 2, "item truncated"},
    {"TruncatedFourByteItem", HexToBytes("05 01 27 ff ff ff"), 2, "item truncated"},
    {"TruncatedLongItemHeader", HexToBytes("05 01 fe 04"), 2, "item truncated"},
    {"TruncatedLongItemData", HexToBytes("fe 04 10 aa bb"), 0, "item truncated"},
    {"LongItem", HexToBytes("05 01 fe 02 10 aa bb"), 2, "long item"},
    {"EndCollectionWithoutCollection", HexToBytes("05 01 c0"), 2, "end collection without collection"},
    {"EndCollectionAfterCompleteCollection", HexToBytes("a1 01 c0 c0"), 3, "end collection without collection"},
    {"MissingEndCollection", HexToBytes("05 01 09 02 a1 01 09 01 a1 00 c0"), 4, "collection without end collection"},
    {"PushWithoutPop", HexToBytes("a4 05 01 09 02 a1 01 c0"), 0, "push without pop"},
    {"PopWithoutPush", HexToBytes("05 01 b4"), 2, "pop without push"},
    {"ReportIdZero", HexToBytes("85 00"), 0, "report id 0"},
    {"ReportIdAbove255", HexToBytes("86 00 01"), 0, "report id above 255"},
    {"MainItemOutsideCollection", HexToBytes("75 08 95 01 09 01 81 02"), 6, "main item outside any collection"},
    {"ReservedGlobalTag", HexToBytes("c4"), 0, "reserved global item tag"},
    {"UsagePageAbove16Bits", HexToBytes("07 00 00 01 00"), 0, "usage page above 0xFFFF"},
    {"UsageMinimumWithoutMaximum", HexToBytes("a1 01 75 01 95 01 19 01 81 02 c0"), 6,
     "usage minimum without usage maximum"},
    {"UsageMaximumWithoutMinimum", HexToBytes("a1 01 75 01 95 01 29 01 81 02 c0"), 6,
     "usage maximum without usage minimum"},
    {"UsageMinimumAboveMaximum", HexToBytes("19 05 29 03"), 2, "usage minimum above usage maximum"},
    {"UsageRangeOverTwoPages", HexToBytes("1b 01 00 09 00 2b 05 00 0a 00"), 5, "usage range spans two usage pages"},
    {"NestedDelimiter", HexToBytes("a9 01 a9 01"), 2, "nested delimiter"},
    {"CloseDelimiterWithoutOpen", HexToBytes("a9 00"), 0, "close delimiter without open"},
    {"MainItemInOpenDelimiter", HexToBytes("a1 01 a9 01 09 01 81 02 c0"), 6, "main item inside an open delimiter"},
    // Limits.
    {"DescriptorLongerThan4096Bytes", std::vector<uint8_t>(4097, 0x00), 4096, "descriptor longer than 4096 bytes"},
    {"CollectionsNestedTooDeep", Repeat("a1 00", 33), 64, "collections nested deeper than 32"},
    {"PushNestedTooDeep", Repeat("a4", 9), 8, "push nested deeper than 8"},
    {"ReportSizeAboveLimit", HexToBytes("76 01 01"), 0, "report size 257 above the limit of 256"},
    {"ReportCountAboveLimit", HexToBytes("96 01 30"), 0, "report count 12289 above the limit"},
    {"UsagesForOneMainItemAboveLimit", Repeat("09 01", 1025), 2048, "more than 1024 usages"},
    // 256 bits x 12288 fields: a report whose byte length would not fit 16 bits.
    {"ReportLongerThan65534Bytes", HexToBytes("a1 01 76 00 01 96 00 30 09 01 81 02 c0"), 10,
     "report longer than 65534 bytes"},
};

class MalformedDescriptorTest : public ::testing::TestWithParam<MalformedCase> {};

// Each fault must leave the result empty, even when it follows a complete collection: in "a1 01 c0
// c0" the first c0 ends a valid collection, and the second still makes the whole parse fail with
// nothing returned.
TEST_P(MalformedDescriptorTest, FailsAtTheFaultyItemAndReturnsNothing) {
    const MalformedCase& row = GetParam();
    ParsedDescriptor parsed;
    DescriptorError error;
    EXPECT_FALSE(ParseReportDescriptor(row.descriptor, parsed, error));
    EXPECT_EQ(error.offset, row.offset);
    EXPECT_THAT(error.reason, HasSubstr(row.reason));
    EXPECT_TRUE(parsed.collections.empty());
}

// gtest would otherwise number the cases; the row's name makes a failing one easy to find.
INSTANTIATE_TEST_SUITE_P(Table, MalformedDescriptorTest, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the rows that go one step past a limit: together they pin each limit from
// both sides, so an off-by-one in either direction fails a test.
TEST(DescriptorLimitsTest, AcceptsEveryLimitExactly) {
    // 32 nested collections, 8 pushes (popped again), a 256-bit field, 1024
    // usages before one main item, the largest Report Count.
    std::vector<uint8_t> descriptor = Repeat("a4", 8);
    // The pushes have to be undone, because one left open at the end is a fault of its own.
    const std::vector<uint8_t> pops = Repeat("b4", 8);
    descriptor.insert(descriptor.end(), pops.begin(), pops.end());
    const std::vector<uint8_t> open = Repeat("a1 00", 32);
    descriptor.insert(descriptor.end(), open.begin(), open.end());
    // The first main item is one field of 256 bits with one usage. The bytes after it set Report
    // Size 1 and Report Count 0x3000, which is 12288, and stay in force for the main item that
    // follows the usages.
    const std::vector<uint8_t> fields = HexToBytes("76 00 01 95 01 09 01 81 02 75 01 96 00 30");
    descriptor.insert(descriptor.end(), fields.begin(), fields.end());
    // Usages belong to the next main item only, so the one before the first 81 02 does not count
    // towards these 1024.
    const std::vector<uint8_t> usages = Repeat("09 02", 1024);
    descriptor.insert(descriptor.end(), usages.begin(), usages.end());
    const std::vector<uint8_t> close = HexToBytes("81 02");
    descriptor.insert(descriptor.end(), close.begin(), close.end());
    // One end for each open collection; one fewer would be a missing end collection, one more an
    // end without a collection.
    const std::vector<uint8_t> ends = Repeat("c0", 32);
    descriptor.insert(descriptor.end(), ends.begin(), ends.end());

    const ParsedDescriptor parsed = ParseOk(descriptor);
    ASSERT_EQ(parsed.collections.size(), 1u);
    const HidCollectionCaps& collection = parsed.collections[0];
    // Nested collections are nodes of the one top-level collection, which counts as a node itself.
    EXPECT_EQ(collection.caps.numberLinkCollectionNodes, 32);
    ASSERT_EQ(collection.of(ReportKind::Input).value.size(), 1u);
    EXPECT_EQ(collection.of(ReportKind::Input).value[0].bitSize, 256);
    // The usage items are all alike, yet each gives its own capability: repeated usages are
    // neither merged nor joined into a range.
    EXPECT_EQ(collection.of(ReportKind::Input).button.size(), 1024u);
    // One byte for the report id, present in the length although no id is declared, then 32 bytes
    // for the 256-bit field and 1536 for the 12288 single bits: 1569 in all.
    EXPECT_EQ(collection.caps.inputReportByteLength, 1 + 32 + 12288 / 8);
}

// ---- Capability derivation ----

// A mouse: three buttons, X and Y as a range, then the wheel on its own.
constexpr std::string_view kRangeMouse =
    "05 01 09 02 a1 01 85 02 05 09 19 01 29 03 15 00 25 01 75 01 95 03 81 02 75 05 95 01 81 03"
    " 05 01 15 81 25 7f 75 08 95 02 19 30 29 31 81 06 09 38 95 01 81 06 c0";

// Four 8-bit fields with usages 0x30 to 0x33 make one range capability, and the single usage 0x38
// makes a second. Data indices run on across main items, one for each usage: 0 to 3 for the range,
// then 4, so five in total.
TEST(CapabilityDerivationTest, ValueRangeAndSingleValueCountEveryUsage) {
    const ParsedDescriptor parsed =
        ParseOk(HexToBytes("05 01 09 04 a1 01 85 02 15 00 26 ff 00 75 08 95 04 19 30 29 33 81 02"
                           " 09 38 95 01 81 02 c0"));
    ASSERT_EQ(parsed.collections.size(), 1u);
    const HidCollectionCaps& collection = parsed.collections[0];
    const std::vector<HidCapability>& values = collection.of(ReportKind::Input).value;
    ASSERT_EQ(values.size(), 2u);
    EXPECT_TRUE(values[0].isRange);
    EXPECT_EQ(values[0].usageMin, 0x30);
    EXPECT_EQ(values[0].usageMax, 0x33);
    EXPECT_EQ(values[0].reportCount, 4);
    EXPECT_EQ(values[0].reportId, 2);
    EXPECT_EQ(values[0].dataIndexMin, 0);
    EXPECT_EQ(values[0].dataIndexMax, 3);
    EXPECT_FALSE(values[1].isRange);
    EXPECT_EQ(values[1].usageMin, 0x38);
    EXPECT_EQ(values[1].usageMax, 0x38);
    EXPECT_EQ(values[1].dataIndexMin, 4);
    EXPECT_EQ(collection.caps.numberInputDataIndices, 5);
    // The report id, four bytes for the range and one for the single value.
    EXPECT_EQ(collection.caps.inputReportByteLength, 6);
}

TEST(CapabilityDerivationTest, InputOnlyCollectionHasNoOutputOrFeatureReport) {
    const ParsedDescriptor parsed = ParseOk(HexToBytes(kRangeMouse));
    ASSERT_EQ(parsed.collections.size(), 1u);
    const HidCollectionCaps& collection = parsed.collections[0];
    // The report id, one byte for three buttons and five bits of padding, then X, Y and the wheel.
    EXPECT_EQ(collection.caps.inputReportByteLength, 5);
    // A kind without any report has length 0, not the 1 that the report id byte alone would give.
    EXPECT_EQ(collection.caps.outputReportByteLength, 0);
    EXPECT_EQ(collection.caps.featureReportByteLength, 0);
    for (ReportKind kind : {ReportKind::Output, ReportKind::Feature}) {
        EXPECT_TRUE(collection.of(kind).button.empty());
        EXPECT_TRUE(collection.of(kind).value.empty());
        // Page 0 asks for the buttons of all pages together, so 0 here means there are none at
        // all.
        EXPECT_EQ(collection.maxUsageListLength(kind, 0), 0u);
    }
}

// A shipping 2-in-1 keyboard's field over usages 0 to 0xFFFF: 65536 data
// indices, one more than 16 bits count. Like Windows, the parser keeps the
// device and lets the 16-bit indices and count wrap around.
TEST(CapabilityDerivationTest, DataIndicesBeyond16BitsWrapAsWindowsCountsThem) {
    const ParsedDescriptor parsed =
        ParseOk(HexToBytes("05 88 09 01 a1 01 85 04 19 00 2a ff ff 15 00 26 ff ff 75 08 95 02 81 02"
                           // Then one button: its index is the first after the wrap.
                           " 05 09 19 01 29 01 25 01 75 01 95 01 81 02 c0"));
    ASSERT_EQ(parsed.collections.size(), 1u);
    const HidCollectionCaps& keyboard = parsed.collections[0];
    ASSERT_EQ(keyboard.of(ReportKind::Input).value.size(), 1u);
    // The item has only two fields, yet the range keeps all its usages. Usages listed one by one
    // are treated differently: those beyond the fields are dropped.
    const HidCapability& range = keyboard.of(ReportKind::Input).value[0];
    EXPECT_EQ(range.usageMin, 0x0000);
    EXPECT_EQ(range.usageMax, 0xFFFF);
    EXPECT_EQ(range.dataIndexMin, 0);
    EXPECT_EQ(range.dataIndexMax, 0xFFFF);
    ASSERT_EQ(keyboard.of(ReportKind::Input).button.size(), 1u);
    EXPECT_EQ(keyboard.of(ReportKind::Input).button[0].dataIndexMin, 0);  // 65536 in 16 bits
    EXPECT_EQ(keyboard.caps.numberInputDataIndices, 1);                   // 65537 in 16 bits
    // The report id, two 8-bit fields, and the single button bit rounded up to a whole byte.
    EXPECT_EQ(keyboard.caps.inputReportByteLength, 1 + 3);
}

// Windows reports logical limits 0 and 0 for a variable button, whatever
// the descriptor declares; an array button keeps the array's limits.
TEST(CapabilityDerivationTest, VariableButtonsHaveNoLogicalLimits) {
    const ParsedDescriptor parsed =
        ParseOk(HexToBytes("05 09 09 01 a1 01 19 01 29 03 15 00 25 01 75 01 95 03 81 02 95 05 81 03"
                           " 19 00 29 65 25 65 75 08 95 01 81 00 c0"));
    ASSERT_EQ(parsed.collections.size(), 1u);
    const std::vector<HidCapability>& buttons = parsed.collections[0].of(ReportKind::Input).button;
    // The five constant bits between the two items are padding and give no capability. The array
    // is listed as a button although its field is 8 bits wide, because its values select usages.
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].logicalMin, 0);
    EXPECT_EQ(buttons[0].logicalMax, 0);
    EXPECT_EQ(buttons[1].logicalMin, 0);
    EXPECT_EQ(buttons[1].logicalMax, 0x65);
}

TEST(CapabilityDerivationTest, ButtonWithOneUsageIsNoRange) {
    const ParsedDescriptor parsed =
        ParseOk(HexToBytes("05 0c 09 01 a1 01 15 00 25 01 75 01 95 01 09 e2 81 02 75 07 81 03 c0"));
    ASSERT_EQ(parsed.collections.size(), 1u);
    const std::vector<HidCapability>& buttons = parsed.collections[0].of(ReportKind::Input).button;
    ASSERT_EQ(buttons.size(), 1u);
    // A single usage still fills both ends, so code that walks from minimum to maximum needs no
    // special case.
    EXPECT_FALSE(buttons[0].isRange);
    EXPECT_EQ(buttons[0].usageMin, 0xE2);
    EXPECT_EQ(buttons[0].usageMax, 0xE2);
    EXPECT_EQ(buttons[0].dataIndexMin, buttons[0].dataIndexMax);
}

TEST(CapabilityDerivationTest, VariableItemDropsUsagesBeyondItsFields) {
    const ParsedDescriptor parsed =
        ParseOk(HexToBytes("05 01 09 02 a1 01 09 30 09 31 09 32 15 81 25 7f 75 08 95 02 81 06 c0"));
    ASSERT_EQ(parsed.collections.size(), 1u);
    const std::vector<HidCapability>& values = parsed.collections[0].of(ReportKind::Input).value;
    // Two fields take the first two of the three usages, so 0x32 is dropped.
    ASSERT_EQ(values.size(), 2u);
    // Usages listed one by one come out last first: 0x31 stands before 0x30.
    EXPECT_EQ(values[0].usageMin, 0x31);
    EXPECT_EQ(values[1].usageMin, 0x30);
}

TEST(CapabilityDerivationTest, PopRestoresTheGlobalStateOfThePush) {
    // Report Size 8, Count 1 and logical -127..127 are pushed; the buttons
    // change all of them; the value after the pop has them back.
    const ParsedDescriptor parsed =
        ParseOk(HexToBytes("05 01 09 02 a1 01 75 08 95 01 15 81 25 7f a4 05 09 75 01 95 08 15 00 25 01"
                           " 19 01 29 08 81 02 b4 09 30 81 06 c0"));
    ASSERT_EQ(parsed.collections.size(), 1u);
    const HidCapabilityLists& input = parsed.collections[0].of(ReportKind::Input);
    ASSERT_EQ(input.button.size(), 1u);
    EXPECT_EQ(input.button[0].usagePage, 0x09);
    ASSERT_EQ(input.value.size(), 1u);
    // The usage page is part of the pushed state as well, so 0x30 is read on page 1, not on the
    // buttons' page 9.
    EXPECT_EQ(input.value[0].usagePage, 0x01);
    EXPECT_EQ(input.value[0].bitSize, 8);
    EXPECT_EQ(input.value[0].reportCount, 1);
    // The one-byte item 15 81 is signed, so 0x81 is -127 and not 129.
    EXPECT_EQ(input.value[0].logicalMin, -127);
    EXPECT_EQ(input.value[0].logicalMax, 127);
    // Byte 0 is kept for the report id even when none is used, and the eight buttons fill byte 1.
    EXPECT_EQ(input.value[0].bytePosition, 2);
}

TEST(CapabilityDerivationTest, FourByteUsageCarriesItsOwnPage) {
    const ParsedDescriptor parsed =
        ParseOk(HexToBytes("05 01 09 02 a1 01 0b 38 02 0c 00 15 81 25 7f 75 08 95 01 81 06 c0"));
    ASSERT_EQ(parsed.collections.size(), 1u);
    const std::vector<HidCapability>& values = parsed.collections[0].of(ReportKind::Input).value;
    ASSERT_EQ(values.size(), 1u);
    // The four data bytes are little-endian, 0x000C0238: the upper half is the page, the lower
    // half the usage. The page wins over the 05 01 still in force.
    EXPECT_EQ(values[0].usagePage, 0x0C);
    EXPECT_EQ(values[0].usageMin, 0x238);
}

TEST(CapabilityDerivationTest, OnlyTheFirstDelimitedUsageSetCounts) {
    const ParsedDescriptor parsed =
        ParseOk(HexToBytes("05 01 09 02 a1 01 a9 01 09 30 a9 00 a9 01 09 31 a9 00 75 08 95 01 81 06 c0"));
    ASSERT_EQ(parsed.collections.size(), 1u);
    const std::vector<HidCapability>& values = parsed.collections[0].of(ReportKind::Input).value;
    // A delimiter pair holds alternatives for the same field. The first set, usage 0x30, is taken,
    // and 0x31 yields neither a second value nor an alias.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].usageMin, 0x30);
}

TEST(CapabilityDerivationTest, EachTopLevelCollectionHasItsOwnCapabilities) {
    const ParsedDescriptor parsed =
        ParseOk(HexToBytes("05 01 09 02 a1 01 85 01 09 30 75 08 95 01 81 02 c0"
                           " 05 0c 09 01 a1 01 85 02 09 e9 75 08 95 07 81 02 91 02 c0"));
    ASSERT_EQ(parsed.collections.size(), 2u);
    EXPECT_TRUE(parsed.usesReportIds);
    // The longest over all collections: 2 bytes for the first and 8 for the second.
    EXPECT_EQ(parsed.longestInputReportByteLength, 8);

    const HidCaps& first = parsed.collections[0].caps;
    EXPECT_EQ(first.inputReportByteLength, 2);
    EXPECT_EQ(first.outputReportByteLength, 0);

    const HidCollectionCaps& second = parsed.collections[1];
    EXPECT_EQ(second.caps.usagePage, 0x0C);
    EXPECT_EQ(second.caps.usage, 0x01);
    EXPECT_EQ(second.caps.inputReportByteLength, 8);
    // The usage was used up by the input item before it, so the output item has none. Its seven
    // bytes still count towards the report length, along with the report id.
    EXPECT_EQ(second.caps.outputReportByteLength, 8);
    ASSERT_EQ(second.of(ReportKind::Input).value.size(), 1u);
    // Data indices start again at 0 in each top-level collection, although the first one has
    // already used index 0.
    EXPECT_EQ(second.of(ReportKind::Input).value[0].dataIndexMin, 0);
    EXPECT_EQ(second.of(ReportKind::Input).value[0].reportId, 2);
}

TEST(CapabilityDerivationTest, DescriptorWithoutReportIdItemsUsesNone) {
    const ParsedDescriptor parsed = ParseOk(HexToBytes("05 01 09 02 a1 01 09 30 15 81 25 7f 75 08 95 01 81 06 c0"));
    EXPECT_FALSE(parsed.usesReportIds);
    // One data byte plus the report id byte, which is counted even when the descriptor declares no
    // ids.
    EXPECT_EQ(parsed.longestInputReportByteLength, 2);
}

TEST(CapabilityDerivationTest, MaxUsageListLengthCountsTheLongestReportOfThePage) {
    // A keyboard: eight modifier bits (a variable range), a six-key array,
    // three LEDs.
    const ParsedDescriptor keyboard =
        ParseOk(HexToBytes("05 01 09 06 a1 01 05 07 19 e0 29 e7 15 00 25 01 75 01 95 08 81 02 75 08 95 01 81 03"
                           " 19 00 29 dd 15 00 26 dd 00 75 08 95 06 81 00 05 08 19 01 29 03 15 00 25 01 75 01"
                           " 95 03 91 02 75 05 95 01 91 03 c0"));
    ASSERT_EQ(keyboard.collections.size(), 1u);
    const HidCollectionCaps& keys = keyboard.collections[0];
    // All eight modifier bits can be on at once, and each of the six array slots reports one usage
    // at a time. The array therefore adds its 6 slots, not the 222 usages from 0 to 0xDD that they
    // can select.
    EXPECT_EQ(keys.maxUsageListLength(ReportKind::Input, 0x07), 8u + 6u);
    EXPECT_EQ(keys.maxUsageListLength(ReportKind::Input, 0), 8u + 6u);
    // A page that no button names has no usages to list.
    EXPECT_EQ(keys.maxUsageListLength(ReportKind::Input, 0x09), 0u);
    EXPECT_EQ(keys.maxUsageListLength(ReportKind::Output, 0x08), 3u);

    // The record a handle hands the core carries the same lengths for page 0
    // and every page a button names, and nothing for other pages.
    HidCapabilityRecord record;
    ASSERT_TRUE(CapabilityRecordOf(keyboard, record));
    EXPECT_EQ(record.usageListLength(ReportKind::Input, 0x07), 8u + 6u);
    EXPECT_EQ(record.usageListLength(ReportKind::Input, 0), 8u + 6u);
    // Page 8 exists only in the output report, so the kind must be part of the lookup and not just
    // the page.
    EXPECT_EQ(record.usageListLength(ReportKind::Input, 0x08), 0u);
    EXPECT_EQ(record.usageListLength(ReportKind::Output, 0x08), 3u);
    EXPECT_EQ(record.usageListLength(ReportKind::Feature, 0), 0u);
    EXPECT_EQ(record.longestInputReportByteLength, keyboard.longestInputReportByteLength);
    // Without a collection there is nothing to make a record from, and the call says so by
    // returning false.
    EXPECT_FALSE(CapabilityRecordOf(ParsedDescriptor{}, record));

    // Buttons in two reports: one report holds at most the larger share.
    const ParsedDescriptor twoReports =
        ParseOk(HexToBytes("05 09 09 01 a1 01 15 00 25 01 75 01 85 01 19 01 29 05 95 05 81 02 75 03 95 01 81 03"
                           " 85 02 75 01 19 06 29 07 95 02 81 02 75 06 95 01 81 03 c0"));
    ASSERT_EQ(twoReports.collections.size(), 1u);
    // Report 1 holds five buttons and report 2 holds two. A single report never carries both
    // groups, so the answer is 5 and not their sum of 7.
    EXPECT_EQ(twoReports.collections[0].maxUsageListLength(ReportKind::Input, 0), 5u);
}

}  // namespace
}  // namespace qzdev
