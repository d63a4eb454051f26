// The autopilot panel's byte layouts, without threads: the two decoders, the
// segment encoder and the output report builders.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/report_bytes.h"
#include "drivers/zephal_panel.h"
#include "drivers/zephal_segments.h"

namespace qzdev::drivers {
namespace {

// A record's fields in order, so that a failing comparison prints them all.
using Fields = std::array<int64_t, 7>;

// The fields are widened to 64 bits so that signed steps and the unsigned switch word fit one
// array without changing value: a step of -1 stays -1, while a switch word of 0xFFFFFFFF stays
// 4294967295.
Fields FieldsOf(const ZephalInputState& s) {
    return {s.crsLDelta, s.spdDelta, s.hdgDelta, s.altDelta, s.vsDelta, s.crsRDelta, s.switches};
}

// Six 16-bit steps and one 32-bit switch word make 6 * 2 + 4 = 16 bytes. The byte vector is built
// from the record's own size, so padding or a widened field fails the comparison as surely as a
// changed order.
TEST(ZephalRecord, IsSixteenPackedBytesInFieldOrder) {
    ZephalInputState state = MakeZephalInputState({1, 2, 3, 4, 5, 6}, 0x01020304);
    uint8_t bytes[sizeof state];
    std::memcpy(bytes, &state, sizeof state);
    const std::vector<uint8_t> expected = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 4, 3, 2, 1};  // little-endian host
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + sizeof bytes), expected);
}

// One report with the result of each decoder. Fields left out at the end of a row are zero, and {}
// stands for a record of zeros.
struct DecodeCase {
    const char* name;
    std::vector<uint8_t> report;
    Fields input;         // by the input report's nibble order
    Fields initialState;  // by the initial-state report's nibble order
};

// The initial-state report holds the steps in field order, high nibble first from byte 1. The
// input report swaps the middle ones: byte 1 low is HEADING, byte 2 high IAS/MACH, byte 2 low VERT
// SPEED and byte 3 high ALTITUDE. For 0x21 0x43 0x65 that gives 2 4 1 6 3 5 against 2 1 4 3 6 5.
// COURSE left and right and the switch word, bytes 4 to 7, sit in the same place in both.
TEST(ZephalDecoders, ReadEachLayoutsNibbleOrder) {
    // Fields: COURSE left, IAS/MACH, HEADING, ALTITUDE, VERT SPEED, COURSE right, switches.
    const DecodeCase cases[] = {
        {"every nibble distinct",
         {1, 0x1F, 0x80, 0x7E, 0x00, 0x00, 0x01, 0x02},
         {1, -8, -1, 7, 0, -2, 0x102},
         {1, -1, -8, 0, 7, -2, 0x102}},
        {"all bits set",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         {-1, -1, -1, -1, -1, -1, 0xFFFFFFFF},
         {-1, -1, -1, -1, -1, -1, 0xFFFFFFFF}},
        {"switch word most significant byte first",
         {1, 0, 0, 0, 0x80, 0x40, 0x20, 0x01},
         {0, 0, 0, 0, 0, 0, 0x80402001},
         {0, 0, 0, 0, 0, 0, 0x80402001}},
        {"seven and eight are the sign boundary",
         {1, 0x78, 0x87, 0x00, 0, 0, 0, 0},
         {7, -8, -8, 0, 7, 0},
         {7, -8, -8, 7, 0, 0}},
        {"report ID is not examined", {0xAB, 0, 0, 0, 0, 0, 0, 0}, {}, {}},
        {"bytes from 8 on are ignored",
         {1, 0x10, 0, 0, 0, 0, 0, 0x01, 0xFF, 0xFF},
         {1, 0, 0, 0, 0, 0, 1},
         {1, 0, 0, 0, 0, 0, 1}},
        {"short report reads missing bytes as 0",
         {1, 0x21, 0x43, 0x65, 0x12},
         {2, 4, 1, 6, 3, 5, 0x12000000},
         {2, 1, 4, 3, 6, 5, 0x12000000}},
        {"report ID only", {1}, {}, {}},
        {"empty", {}, {}, {}},
    };
    for (const DecodeCase& c : cases) {
        // An exactly sized copy, so that a read past the end is caught by
        // the address sanitizer.
        const std::vector<uint8_t> report = c.report;
        // Both decoders get the same bytes, so the rows where their results differ show that the
        // two nibble orders have not been swapped.
        EXPECT_EQ(FieldsOf(DecodeZephalInput(report)), c.input) << c.name;
        EXPECT_EQ(FieldsOf(DecodeZephalInitialState(report)), c.initialState) << c.name;
    }
}

// Missing bytes count as 0 one at a time, not as a failed read of the whole value: a 16-bit read
// at the last byte, 0xF7, gives 0xF700. Signed reads extend from their own top bit, so nibble F is
// -1 and nibble 7 stays 7.
TEST(ReportBytes, HelpersReadZeroPastTheEnd) {
    const std::vector<uint8_t> bytes = {0x12, 0x34, 0x56, 0x80, 0xF7};
    EXPECT_EQ(ByteAt(bytes, 4), 0xF7);
    EXPECT_EQ(ByteAt(bytes, 5), 0);
    EXPECT_EQ(BigEndian16At(bytes, 0), 0x1234);
    EXPECT_EQ(BigEndian16At(bytes, 4), 0xF700);
    EXPECT_EQ(BigEndian32At(bytes, 1), 0x345680F7u);
    EXPECT_EQ(BigEndian32At(bytes, 3), 0x80F70000u);
    EXPECT_EQ(SignWidenedByteAt(bytes, 3), -128);
    EXPECT_EQ(SignWidenedByteAt(bytes, 2), 0x56);
    EXPECT_EQ(SignedNibbleAt(bytes, 4, Nibble::High), -1);
    EXPECT_EQ(SignedNibbleAt(bytes, 4, Nibble::Low), 7);
    EXPECT_EQ(SignedNibbleAt(bytes, 9, Nibble::High), 0);

    // Writing is stricter than reading. Four bytes from offset 1 just fit into five; from offset 2
    // the last one would fall outside, so the call returns false and leaves the array as it was,
    // without a partial write. Offset 9 starts past the end and is refused in the same way.
    std::array<uint8_t, 5> out{};
    EXPECT_TRUE(PutBigEndian32(out, 1, 0xA1B2C3D4));
    EXPECT_EQ(out, (std::array<uint8_t, 5>{0, 0xA1, 0xB2, 0xC3, 0xD4}));
    EXPECT_FALSE(PutBigEndian32(out, 2, 0xFFFFFFFF));
    EXPECT_FALSE(PutBigEndian32(out, 9, 0xFFFFFFFF));
    EXPECT_EQ(out, (std::array<uint8_t, 5>{0, 0xA1, 0xB2, 0xC3, 0xD4}));
}

// A segment byte from the names of the segments lit ("a b c").
uint8_t Lit(const std::string& names) {
    // Segment a is bit 0 and g is bit 6, so "bc" gives 0x02 + 0x04 = 0x06. Other characters in the
    // name are skipped, and bit 7, the decimal point, cannot be set from here.
    uint8_t byte = 0;
    for (char name : names)
        if (name >= 'a' && name <= 'g') byte |= static_cast<uint8_t>(1u << (name - 'a'));
    return byte;
}

// Pins the whole character set. Upper and lower case are separate rows because some differ, such
// as 'L' with "def" and 'l' with "bc", while others share a pattern.
TEST(ZephalSegments, EveryCharacterLightsItsSegments) {
    struct Row {
        char character;
        const char* lit;
    };
    const Row rows[] = {
        {'A', "abcefg"},  {'B', "cdefg"}, {'C', "adef"},   {'D', "bcdeg"}, {'E', "adefg"},  {'F', "aefg"},
        {'G', "acdef"},   {'H', "bcefg"}, {'I', "ef"},     {'J', "bcde"},  {'K', "efg"},    {'L', "def"},
        {'M', "abcef"},   {'N', "ceg"},   {'O', "abcdef"}, {'P', "abefg"}, {'Q', "abdef"},  {'R', "g"},
        {'S', "acdfg"},   {'T', "aef"},   {'U', "bcdef"},  {'V', "cde"},   {'W', "bcdefg"}, {'X', "beg"},
        {'Y', "befg"},    {'Z', "abde"},  {'a', "abcdeg"}, {'b', "cdefg"}, {'c', "deg"},    {'d', "bcdeg"},
        {'e', "abdefg"},  {'f', "aefg"},  {'g', "acdef"},  {'h', "cefg"},  {'i', "ef"},     {'j', "cd"},
        {'k', "efg"},     {'l', "bc"},    {'m', "abcef"},  {'n', "ceg"},   {'o', "cdeg"},   {'p', "abefg"},
        {'q', "abdef"},   {'r', "eg"},    {'s', "acdfg"},  {'t', "defg"},  {'u', "cde"},    {'v', "cde"},
        {'w', "bcdefg"},  {'x', "beg"},   {'y', "bcdeg"},  {'z', "abde"},  {'0', "abcdef"}, {'1', "bc"},
        {'2', "abdeg"},   {'3', "abcdg"}, {'4', "bcfg"},   {'5', "acdfg"}, {'6', "acdefg"}, {'7', "abc"},
        {'8', "abcdefg"}, {'9', "abcfg"}, {' ', ""},       {'-', "g"},     {'_', "d"},      {'=', "dg"},
        {'[', "adef"},    {']', "abcd"},
    };
    // The cast keeps the argument in 0 to 255 whether or not plain char is signed on the platform.
    for (const Row& row : rows)
        EXPECT_EQ(SegmentsOf(static_cast<unsigned char>(row.character)), Lit(row.lit)) << row.character;
    EXPECT_EQ(SegmentsOf('.'), kDecimalPoint);

    // Everything else is blank, the bytes from 0x80 on included.
    std::string listed = ".";
    // The dot is in the string from the start because it has a check of its own above; without it
    // the loop below would expect it to be blank.
    for (const Row& row : rows) listed += row.character;
    // Starts at 1, since 0 ends a text and is not a character to show.
    for (int c = 1; c < 256; ++c) {
        if (listed.find(static_cast<char>(c)) == std::string::npos) {
            EXPECT_EQ(SegmentsOf(static_cast<unsigned char>(c)), 0) << "character " << c;
        }
    }
}

// Fills the buffer with 0xEE first, so that a position the encoder leaves unwritten shows up as
// 0xEE instead of passing for a blank. n is the number of display positions, not the length of the
// text.
std::vector<uint8_t> Encoded(const char* text, size_t n) {
    std::vector<uint8_t> out(n, 0xEE);
    EncodeSegments(text, out.data(), n);
    return out;
}

// Each character takes one position, and a single dot right after it joins that position by adding
// 0x80. A dot with nothing to join takes a position of its own, and that position can in turn
// absorb one more dot. Positions left over are blank, and text left over is dropped.
TEST(ZephalSegments, EncodeSegmentsPlacesTextAndDots) {
    struct Case {
        const char* text;
        size_t n;
        std::vector<uint8_t> expected;
    };
    // In "1..2" the first dot turns 0x06 into 0x86, the second stands alone as 0x80, and 2 follows
    // as 0x5B. In "...." the dots pair up, so two positions show 0x80. "\xB0" and "1" are separate
    // literals because a hex escape would take the 1 as a further digit.
    const Case cases[] = {
        {"12.3", 3, {0x06, 0xDB, 0x4F}},
        {"ab", 5, {0x5F, 0x7C, 0, 0, 0}},
        {"1234567", 5, {0x06, 0x5B, 0x4F, 0x66, 0x6D}},  // cut off on the right
        {"-.-", 5, {0xC0, 0x40, 0, 0, 0}},
        {".5", 5, {0x80, 0x6D, 0, 0, 0}},
        {"", 5, {0, 0, 0, 0, 0}},
        {"1..2", 3, {0x86, 0x80, 0x5B}},
        {"..", 3, {0x80, 0, 0}},
        {"...", 3, {0x80, 0x80, 0}},
        {"....", 3, {0x80, 0x80, 0}},
        {"123.", 3, {0x06, 0x5B, 0xCF}},  // the dot after the last position still joins it
        {"123.4", 3, {0x06, 0x5B, 0xCF}},
        {"1234.", 3, {0x06, 0x5B, 0x4F}},  // left over, with its dot
        {"R r", 3, {0x40, 0, 0x50}},
        {"#1?", 3, {0, 0x06, 0}},  // unknown characters still use a position
        {"\xB0"
         "1",
         3,
         {0, 0x06, 0}},  // a byte from 0x80 on is blank
        {"\xB0.", 3, {0x80, 0, 0}},
        {" .", 3, {0x80, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Encoded(c.text, c.n), c.expected) << '"' << c.text << '"';
}

TEST(ZephalSegments, NullTextIsBlankAndNothingPastTheTextIsRead) {
    // Null behaves like an empty text: the five positions are written as 0 and do not keep the
    // 0xEE they were filled with.
    EXPECT_EQ(Encoded(nullptr, 5), std::vector<uint8_t>(5, 0));
    // With no positions the encoder has nothing to write, although there is text.
    EXPECT_EQ(Encoded("12", 0), std::vector<uint8_t>{});
    // A text exactly as long as its characters and terminator, in its own
    // allocation, so that a read past the terminator is caught by the
    // address sanitizer.
    for (const char* text : {"", "1", "1.", "..", "12.3"}) {
        // The extra 1 copies the terminator. Without it the encoder would have no end to stop at.
        std::vector<char> exact(text, text + std::strlen(text) + 1);
        // Five positions are more than any of these texts needs, so the encoder has to find the
        // end of the text by itself.
        EXPECT_EQ(Encoded(exact.data(), 5), Encoded(text, 5)) << text;
    }
}

// Each report starts with its ID. The builders give the report's own length without padding, so
// the vectors compared here also fix the sizes: four or six bytes for a display, five for the LEDs
// and two for the brightness.
TEST(ZephalReports, BuildersLayOutEachReport) {
    // Five distinct bytes serve all displays. The two COURSE displays have three digits, so 0x44
    // and 0x55 must not appear in their reports.
    const uint8_t segments[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
    struct Case {
        const char* name;
        std::vector<uint8_t> report;
        std::vector<uint8_t> expected;
    };
    // LED 31 is the top bit of the first byte after the ID and LED 0 the lowest bit of the last.
    // The brightness keeps its low four bits and is not clamped: 16 becomes 0, 17 becomes 1, and
    // both 31 and -1 become 15.
    const Case cases[] = {
        {"COURSE left", MakeDisplayReport(ZephalDisplay::CrsL, segments), {3, 0x11, 0x22, 0x33}},
        {"IAS/MACH", MakeDisplayReport(ZephalDisplay::Spd, segments), {5, 0x11, 0x22, 0x33, 0x44, 0x55}},
        {"HEADING", MakeDisplayReport(ZephalDisplay::Hdg, segments), {7, 0x11, 0x22, 0x33, 0x44, 0x55}},
        {"ALTITUDE", MakeDisplayReport(ZephalDisplay::Alt, segments), {9, 0x11, 0x22, 0x33, 0x44, 0x55}},
        {"VERT SPEED", MakeDisplayReport(ZephalDisplay::VS, segments), {11, 0x11, 0x22, 0x33, 0x44, 0x55}},
        {"COURSE right", MakeDisplayReport(ZephalDisplay::CrsR, segments), {13, 0x11, 0x22, 0x33}},
        {"null segments", MakeDisplayReport(ZephalDisplay::Alt, nullptr), {9, 0, 0, 0, 0, 0}},
        {"LEDs 31 and 0", MakeLedReport(0x80000001), {15, 0x80, 0, 0, 0x01}},
        {"LED byte order", MakeLedReport(0x12345678), {15, 0x12, 0x34, 0x56, 0x78}},
        {"brightness 8", MakeBrightnessReport(8), {14, 8}},
        {"brightness 31", MakeBrightnessReport(31), {14, 15}},
        {"brightness 16", MakeBrightnessReport(16), {14, 0}},
        {"brightness 17", MakeBrightnessReport(17), {14, 1}},
        {"brightness -1", MakeBrightnessReport(-1), {14, 15}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.report, c.expected) << c.name;
}

}  // namespace
}  // namespace qzdev::drivers
