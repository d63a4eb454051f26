/*
 * Checks DescribeItems, which turns report descriptor bytes into one text line per item, each line
 * holding the bytes, a "// " comment and a closing offset. One test compares whole lines with a
 * recording that carries its own listing. The table test compares comments alone, cut out by the
 * Comment helper, so a change of column widths leaves it untouched. The last test covers the byte
 * and offset columns of an item that is cut off.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "descriptor/item_listing.h"

namespace qzdev::descriptor {
namespace {

// The mouse recording's comment header is the reference layout: its R: line
// listed must give exactly its "# 0x.." lines.
TEST(DescribeItems, ListsTheMouseRecordingsDescriptorAsItsHeaderDoes) {
    std::ifstream file(QZDEV_TEST_DATA_DIR "/recordings/mouse-3-button.hid");
    ASSERT_TRUE(file);
    std::vector<std::string> expected;
    std::vector<uint8_t> descriptor;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("# 0x", 0) == 0) expected.push_back(line.substr(2));
        if (line.rfind("R: ", 0) == 0) {
            std::istringstream words(line.substr(3));
            size_t count;
            // The count is decimal and has to be read before std::hex is applied, since that
            // setting stays on the stream.
            words >> count;
            // Extraction goes into an unsigned because a uint8_t target would take a single
            // character, not a hex number.
            for (unsigned byte; words >> std::hex >> byte;) descriptor.push_back(static_cast<uint8_t>(byte));
            ASSERT_EQ(descriptor.size(), count);
        }
    }
    // Without this, a recording that lost its listing would let two empty vectors compare equal.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(DescribeItems(descriptor), expected);
}

// Drops the offset digits at the end, then what stands before the text. The blanks between text
// and offset remain for the caller to trim. A line without "// " comes back whole, so the mismatch
// shows it.
std::string Comment(const std::string& line) {
    const size_t start = line.find("// ");
    const size_t end = line.find_last_not_of("0123456789");
    return start == std::string::npos ? line : line.substr(start + 3, end - start - 3 + 1);
}

TEST(DescribeItems, NamesValuesFlagsAndWhatRunsPastTheEnd) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::string> comments;  // trailing spaces trimmed
    };
    // Multi-byte data is little-endian: 00 80 is 0x8000, read as -32768. In the flag byte 0xa2,
    // bits 1, 5 and 7 give Var, NoPref and Vol. The bytes left in a truncated item include its
    // prefix.
    const Case cases[] = {
        {"signed two-byte minimum, unsigned maximum",
         {0x16, 0x00, 0x80, 0x26, 0xff, 0x7f},
         {"Logical Minimum (-32768)", "Logical Maximum (32767)"}},
        {"vendor page and its usage",
         {0x06, 0x00, 0xff, 0x09, 0x01},
         {"Usage Page (Vendor Usage Page 0xff00)", "Usage (1)"}},
        {"named pages",
         {0x05, 0x02, 0x05, 0x07, 0x05, 0x08, 0x05, 0x0c},
         {"Usage Page (Simulation Controls)", "Usage Page (Keyboard/Keypad)", "Usage Page (LED)",
          "Usage Page (Consumer)"}},
        {"feature flags beyond the first three", {0xb1, 0xa2}, {"Feature (Data,Var,Abs,NoPref,Vol)"}},
        {"output array with null state", {0x91, 0x40}, {"Output (Data,Arr,Abs,Null)"}},
        {"unbalanced end collection stays at the margin", {0xc0}, {"End Collection"}},
        {"long item shows its opening bytes",
         {0xfe, 0x02, 0x10, 0xaa, 0xbb, 0x09, 0x30},
         {"Long Item (tag 0x10, 2 data bytes)", "Usage (48)"}},
        {"short item cut off ends the listing",
         {0x05, 0x01, 0x26, 0xff},
         {"Usage Page (Generic Desktop)", "Truncated item: runs past the end (2 bytes left)"}},
        {"long item cut off", {0xfe, 0x05, 0x10, 0x01}, {"Truncated item: runs past the end (4 bytes left)"}},
        {"reserved tags",
         {0xd0, 0xf4, 0x68},
         {"Reserved Main Item 0xd", "Reserved Global Item 0xf", "Reserved Local Item 0x6"}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const std::string& line : DescribeItems(c.bytes)) {
            std::string comment = Comment(line);
            comment.erase(comment.find_last_not_of(' ') + 1);
            got.push_back(comment);
        }
        EXPECT_EQ(got, c.comments) << c.what;
    }
}

// Byte and offset columns of a truncated item: what is left and where it
// starts, nothing beyond.
TEST(DescribeItems, TruncatedItemListsOnlyTheBytesLeft) {
    // The prefix 0x27 announces four data bytes but one follows, so two bytes are left, starting
    // at offset 2.
    const std::vector<uint8_t> bytes = {0x09, 0x02, 0x27, 0x01};
    const std::vector<std::string> lines = DescribeItems(bytes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("0x27, 0x01, ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].substr(lines[1].size() - 2), " 2") << lines[1];
}

}  // namespace
}  // namespace qzdev::descriptor
