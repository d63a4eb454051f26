// A descriptor made from the capabilities Windows reports (it gives no
// descriptor) parses back to the same capabilities, for the captured devices
// and the maker's panels; where it cannot, it says why.
#include "descriptor/rebuilt_descriptor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "descriptor/hid_fixtures.h"
#include "descriptor/parser.h"

namespace qzdev {
namespace {

using descriptor::AsWindowsReportsIt;
using descriptor::RebuiltDescriptor;
using descriptor::SameAsWindowsReports;

// The record of a descriptor, as Windows would hand it over.
HidCapabilityRecord WindowsRecordOf(const std::vector<uint8_t>& bytes) {
    ParsedDescriptor parsed;
    DescriptorError error;
    HidCapabilityRecord record;
    EXPECT_TRUE(ParseReportDescriptor(bytes, parsed, error)) << error.reason;
    EXPECT_TRUE(CapabilityRecordOf(parsed, record));
    return AsWindowsReportsIt(record);
}

// Rebuilds the record's descriptor and checks, independently of the
// builder's own check, that a replay parses it to the same capabilities;
// the reason when none was made.
std::string RoundTrip(const HidCapabilityRecord& windows) {
    std::string why;
    const std::vector<uint8_t> rebuilt = RebuiltDescriptor(windows, why);
    if (rebuilt.empty()) {
        EXPECT_FALSE(why.empty());
        return why;
    }
    const HidCapabilityRecord replayed = WindowsRecordOf(rebuilt);
    EXPECT_TRUE(SameAsWindowsReports(replayed, windows));
    EXPECT_EQ(replayed.collection.caps.inputReportByteLength, windows.collection.caps.inputReportByteLength);
    EXPECT_EQ(replayed.collection.caps.featureReportByteLength, windows.collection.caps.featureReportByteLength);
    EXPECT_EQ(replayed.collection.of(ReportKind::Input).value.size(),
              windows.collection.of(ReportKind::Input).value.size());
    return "";
}

TEST(RebuiltDescriptor, CapturedDevicesRoundTripOrSayWhyNot) {
    // Arrays (keyboards, receivers) have no size among Windows' capabilities.
    size_t rebuilt = 0;
    for (const std::string& name : testing::HidFixtureNames()) {
        const nlohmann::json fixture = testing::LoadHidFixture(name);
        const HidCapabilityRecord windows =
            WindowsRecordOf(testing::HexToBytes(fixture["descriptor_hex"].get<std::string>()));
        const std::string why = RoundTrip(windows);
        SCOPED_TRACE(name + ": " + why);
        if (why.empty()) {
            ++rebuilt;
            continue;
        }
        bool hasArray = false;
        for (const HidCapabilityLists& lists : windows.collection.lists)
            for (const HidCapability& cap : lists.button) hasArray = hasArray || !(cap.bitField & 0x02);
        EXPECT_TRUE(hasArray);
        EXPECT_NE(why.find("array"), std::string::npos);
    }
    EXPECT_GT(rebuilt, 0u);
}

TEST(RebuiltDescriptor, EveryPanelModelRoundTrips) {
    for (const auto& entry : std::filesystem::directory_iterator(QZDEV_MODEL_DIR)) {
        std::ifstream file(entry.path());
        std::string line;
        while (std::getline(file, line) && line.rfind("R: ", 0) != 0) {
        }
        std::istringstream words(line.substr(3));
        size_t count = 0;
        words >> count;
        std::string hex;
        for (std::string byte; words >> byte;) hex += byte;
        SCOPED_TRACE(entry.path().filename().string());
        ASSERT_EQ(hex.size(), 2 * count);
        EXPECT_EQ(RoundTrip(WindowsRecordOf(testing::HexToBytes(hex))), "");
    }
}

TEST(RebuiltDescriptor, WhatCannotBeLaidOutIsRefusedWithItsReason) {
    HidCapabilityRecord aliased = WindowsRecordOf(testing::HexToBytes(
        "0600ff0901a101850115002600ff7508950709018102c0"));
    aliased.collection.lists[0].value[0].isAlias = true;
    std::string why;
    EXPECT_TRUE(RebuiltDescriptor(aliased, why).empty());
    EXPECT_NE(why.find("aliased usages"), std::string::npos) << why;
}

}  // namespace
}  // namespace qzdev
