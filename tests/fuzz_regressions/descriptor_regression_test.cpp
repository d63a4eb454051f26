// Report descriptors that the fuzz targets found faults with, replayed the
// way a unit is opened: parsed, then handed to the capability reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "descriptor/parser.h"
#include "hid_device_info.h"
#include "support/descriptors.h"

namespace qzdev {
namespace {

// One array input item with `usages` one-byte Usage items (Usage 0) and
// `count` one-bit fields: every usage becomes a button capability spanning
// the whole array, and each one's usage list as long as all of them.
std::vector<uint8_t> ArrayOfUsages(size_t usages, uint16_t count) {
    std::vector<uint8_t> bytes = {0x05,
                                  0x09,
                                  0x09,
                                  0x01,
                                  0xa1,
                                  0x01,
                                  0x75,
                                  0x01,
                                  0x96,
                                  static_cast<uint8_t>(count),
                                  static_cast<uint8_t>(count >> 8)};
    for (size_t i = 0; i < usages; ++i) bytes.push_back(0x08);
    test::AppendBytes(bytes, {0x81, 0x00, 0xc0});
    return bytes;
}

// The record as OpenHidDeviceInfo leaves it once the descriptor is parsed.
HidDeviceInfo RecordOf(const std::vector<uint8_t>& descriptor) {
    ParsedDescriptor parsed;
    DescriptorError error;
    EXPECT_TRUE(ParseReportDescriptor(descriptor, parsed, error)) << "offset " << error.offset << ": " << error.reason;
    HidDeviceInfo hid;
    HidCapabilityRecord record;
    if (CapabilityRecordOf(parsed, record)) {
        hid.caps = record.collection.caps;
        hid.preparsedData = std::move(record);
    }
    return hid;
}

TEST(CapabilityReaderFuzzRegression, RefusesUsageListsTooLargeToHold) {
    // 64 button items with a usage list of 64 x 512 entries each: 2M entries.
    HidDeviceInfo moderate = RecordOf(ArrayOfUsages(64, 512));
    ASSERT_FALSE(ReadHidCapabilities(moderate));
    // The fuzz input, 1038 bytes: 1024 items x 1024 x 12288 entries, 25 GiB
    // of usage lists, which ran the process out of memory.
    HidDeviceInfo found = RecordOf(ArrayOfUsages(1024, 12288));
    EXPECT_FALSE(ReadHidCapabilities(found));
    EXPECT_TRUE(found.of(ReportKind::Input).data.empty());
}

TEST(CapabilityReaderFuzzRegression, StillBuildsTheTablesOfAnOrdinaryArray) {
    HidDeviceInfo hid = RecordOf(ArrayOfUsages(8, 6));
    ASSERT_TRUE(ReadHidCapabilities(hid));
    const HidReportKindTables& input = hid.of(ReportKind::Input);
    ASSERT_EQ(input.data.size(), 8u);
    for (const HidDataItem& item : input.data) EXPECT_EQ(item.usages.size(), item.maxUsageLength);
}

}  // namespace
}  // namespace qzdev
