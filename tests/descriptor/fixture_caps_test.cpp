// Every captured descriptor must give exactly the capabilities Windows
// reported for it: the summary, and each capability list in Windows order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "descriptor/hid_fixtures.h"
#include "descriptor/parser.h"

namespace qzdev {
namespace {

using nlohmann::json;
using testing::HexToBytes;
using testing::HidFixtureNames;
using testing::LoadHidFixture;

using CapsField = std::pair<const char*, uint16_t HidCaps::*>;
// Pairs each key of a fixture's "caps" object with the member it checks, so a new summary field
// needs only a new row. Each key must exist in every fixture, as a lookup in a const json object
// cannot add a missing one.
constexpr CapsField kCapsFields[] = {
    {"InputReportByteLength", &HidCaps::inputReportByteLength},
    {"OutputReportByteLength", &HidCaps::outputReportByteLength},
    {"FeatureReportByteLength", &HidCaps::featureReportByteLength},
    {"NumberInputButtonCaps", &HidCaps::numberInputButtonCaps},
    {"NumberInputValueCaps", &HidCaps::numberInputValueCaps},
    {"NumberOutputButtonCaps", &HidCaps::numberOutputButtonCaps},
    {"NumberOutputValueCaps", &HidCaps::numberOutputValueCaps},
    {"NumberFeatureButtonCaps", &HidCaps::numberFeatureButtonCaps},
    {"NumberFeatureValueCaps", &HidCaps::numberFeatureValueCaps},
    {"NumberInputDataIndices", &HidCaps::numberInputDataIndices},
    {"NumberOutputDataIndices", &HidCaps::numberOutputDataIndices},
    {"NumberFeatureDataIndices", &HidCaps::numberFeatureDataIndices},
    {"NumberLinkCollectionNodes", &HidCaps::numberLinkCollectionNodes},
};

using CapabilityField = std::pair<const char*, int64_t (*)(const HidCapability&)>;
// Each row reads its field through a function that widens to int64_t, so flags, counts and signed
// limits such as -127 go through one comparison. Keys must be spelled as in the fixtures: one that
// an entry lacks is skipped without a failure, so a misspelt key would check nothing.
const CapabilityField kCapabilityFields[] = {
    {"usage_page", [](const HidCapability& c) -> int64_t { return c.usagePage; }},
    {"report_id", [](const HidCapability& c) -> int64_t { return c.reportId; }},
    {"is_range", [](const HidCapability& c) -> int64_t { return c.isRange; }},
    {"usage_min", [](const HidCapability& c) -> int64_t { return c.usageMin; }},
    {"usage_max", [](const HidCapability& c) -> int64_t { return c.usageMax; }},
    {"bit_size", [](const HidCapability& c) -> int64_t { return c.bitSize; }},
    {"report_count", [](const HidCapability& c) -> int64_t { return c.reportCount; }},
    {"logical_min", [](const HidCapability& c) -> int64_t { return c.logicalMin; }},
    {"logical_max", [](const HidCapability& c) -> int64_t { return c.logicalMax; }},
    {"data_index_min", [](const HidCapability& c) -> int64_t { return c.dataIndexMin; }},
    {"data_index_max", [](const HidCapability& c) -> int64_t { return c.dataIndexMax; }},
    {"is_alias", [](const HidCapability& c) -> int64_t { return c.isAlias; }},
    {"link_collection", [](const HidCapability& c) -> int64_t { return c.linkCollection; }},
    {"byte_position", [](const HidCapability& c) -> int64_t { return c.bytePosition; }},
    {"bit_position", [](const HidCapability& c) -> int64_t { return c.bitPosition; }},
    {"bit_field", [](const HidCapability& c) -> int64_t { return c.bitField; }},
};

// Flags may be captured as JSON booleans, which the library refuses to read as int64_t, so true
// and false are first turned into 1 and 0.
int64_t AsNumber(const json& value) { return value.is_boolean() ? int64_t{value.get<bool>()} : value.get<int64_t>(); }

// Compares entry by entry, so the order of the list is checked along with its content. A wrong
// size ends only this helper, before an index could run past the shorter list; the caller goes on
// to the next list.
void ExpectCapabilitiesMatch(const json& expected, const std::vector<HidCapability>& got) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        // Adds the entry's index to each failure message inside the loop.
        SCOPED_TRACE("capability " + std::to_string(i));
        for (const auto& [key, read] : kCapabilityFields) {
            if (!expected[i].contains(key)) continue;  // button captures carry no logical limits
            EXPECT_EQ(read(got[i]), AsNumber(expected[i][key])) << key;
        }
    }
}

// Shared by both tests below, so a collection is held to the same expectations whether it was
// parsed alone or as part of a whole device.
void ExpectCollectionMatches(const json& fixture, const HidCollectionCaps& got) {
    const json& topLevel = fixture["top_level_collection"];
    EXPECT_EQ(got.caps.usagePage, topLevel["usage_page"].get<int>());
    EXPECT_EQ(got.caps.usage, topLevel["usage"].get<int>());
    for (const auto& [key, member] : kCapsFields) {
        EXPECT_EQ(got.caps.*member, fixture["caps"][key].get<int>()) << key;
    }
    // The loop index selects both the name here and the ReportKind, so the names must stay in the
    // order of the enum's values.
    const char* kinds[] = {"input", "output", "feature"};
    for (int k = 0; k < kReportKindCount; ++k) {
        const HidCapabilityLists& lists = got.of(static_cast<ReportKind>(k));
        {
            // The trace lasts until the inner block ends, so failures among the values are not
            // labelled as buttons.
            SCOPED_TRACE(std::string(kinds[k]) + " buttons");
            ExpectCapabilitiesMatch(fixture[kinds[k]]["button"], lists.button);
        }
        {
            SCOPED_TRACE(std::string(kinds[k]) + " values");
            ExpectCapabilitiesMatch(fixture[kinds[k]]["value"], lists.value);
        }
    }
}

class FixtureCapsTest : public ::testing::TestWithParam<std::string> {
protected:
    // Loads the fixture named by the test parameter afresh for each test, so no test sees
    // another's copy.
    void SetUp() override { fixture_ = LoadHidFixture(GetParam()); }
    json fixture_;
};

TEST_P(FixtureCapsTest, CollectionDescriptorAloneGivesWindowsCapabilities) {
    const std::vector<uint8_t> descriptor = HexToBytes(fixture_["descriptor_hex"].get<std::string>());
    ParsedDescriptor parsed;
    DescriptorError error;
    // Stops here on failure, since the checks below would only add noise about an empty result.
    ASSERT_TRUE(ParseReportDescriptor(descriptor, parsed, error)) << "offset " << error.offset << ": " << error.reason;
    ASSERT_EQ(parsed.collections.size(), 1u);
    ExpectCollectionMatches(fixture_, parsed.collections[0]);
}

// The same collection parsed among its neighbours must give the same capabilities: whatever the
// descriptor declares for other collections must not leak into this one.
TEST_P(FixtureCapsTest, CollectionWithinWholeDeviceGivesWindowsCapabilities) {
    const std::vector<uint8_t> descriptor = HexToBytes(fixture_["whole_device_descriptor_hex"].get<std::string>());
    const json& topLevel = fixture_["top_level_collection"];
    ParsedDescriptor parsed;
    DescriptorError error;
    ASSERT_TRUE(ParseReportDescriptor(descriptor, parsed, error)) << "offset " << error.offset << ": " << error.reason;
    // Checked before the fixture's index is used, so that a collection too few fails here and not
    // as an access past the end.
    ASSERT_EQ(parsed.collections.size(), topLevel["collections_in_descriptor"].get<size_t>());
    ExpectCollectionMatches(fixture_, parsed.collections[topLevel["index_in_descriptor"].get<size_t>()]);
}

// The directory is read when gtest registers the tests, so a new JSON file gets both tests without
// a change here. Its name becomes part of the test name and must hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Captured, FixtureCapsTest, ::testing::ValuesIn(HidFixtureNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace qzdev
