/*
 * Checks the text helpers by feeding them literal strings and comparing exact results, covering
 * hex read and written, prefix and byte order mark removal, ASCII case folding and the escaping of
 * control bytes. The cases share no state and can run in any order. Rejected input matters as much
 * as accepted input here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "text.h"

namespace qzdev::text {
namespace {

TEST(Text, HexDigitsAreReadStrictly) {
    struct Case {
        const char* word;
        size_t maxDigits;
        bool ok;
        uint32_t value;
    };
    const Case cases[] = {
        {"1a2B", 4, true, 0x1A2B}, {"0", 1, true, 0},      {"ffffffff", 8, true, 0xFFFFFFFF},
        {"", 4, false, 0},         {"12345", 4, false, 0}, {"0x12", 4, false, 0},
        {"1g", 4, false, 0},       {" 1", 4, false, 0},    {"123456789", 9, false, 0},
    };
    // The value is compared only after success, so a failed parse is free to leave anything in it.
    // Nine digits fail even with maxDigits 9, since 32 bits hold eight.
    for (const Case& c : cases) {
        uint32_t value = 0;
        EXPECT_EQ(ParseHexDigits(c.word, c.maxDigits, value), c.ok) << c.word;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.word;
        }
    }
    uint8_t byte = 0;
    EXPECT_TRUE(ParseHexByte("aF", byte));
    EXPECT_EQ(byte, 0xAF);
    EXPECT_FALSE(ParseHexByte("f", byte));
    EXPECT_FALSE(ParseHexByte("0x1", byte));
    EXPECT_EQ(WithoutHexPrefix("0X1f"), "1f");
    EXPECT_EQ(WithoutByteOrderMark("\xEF\xBB\xBFR: 1 c0"), "R: 1 c0");
    EXPECT_EQ(WithoutByteOrderMark("R: 1 c0\xEF\xBB\xBF"), "R: 1 c0\xEF\xBB\xBF");
    EXPECT_EQ(WithoutHexPrefix("x1f"), "x1f");
}

TEST(Text, HexIsWrittenInEitherCase) {
    const std::vector<uint8_t> bytes = {0x00, 0xAB, 0x7f};
    std::string line = "out";
    AppendHexBytes(line, bytes, HexCase::Lower);
    EXPECT_EQ(line, "out 00 ab 7f");
    line.clear();
    AppendHexBytes(line, bytes);
    // The space precedes each byte, even on an empty line.
    EXPECT_EQ(line, " 00 AB 7F");
    EXPECT_EQ(HexNumber(0x1209, 4), "1209");
    EXPECT_EQ(HexNumber(0xAB, 4, HexCase::Upper), "00AB");
    // Excess high digits are cut: 0x12345 in two digits is 45.
    EXPECT_EQ(HexNumber(0x12345, 2), "45");
}

TEST(Text, UpperCasingTouchesAsciiLettersOnly) {
    EXPECT_EQ(UpperCasedAscii("usb-0000:00:14.0-2/input0\xe9"), "USB-0000:00:14.0-2/INPUT0\xe9");
    EXPECT_TRUE(EqualIgnoringAsciiCase("Sim:1209", "SIM:1209"));
    EXPECT_FALSE(EqualIgnoringAsciiCase("sim:1209", "sim:1208"));
    EXPECT_FALSE(EqualIgnoringAsciiCase("\xe9", "\xc9"));
}

TEST(Text, ControlBytesAreEscapedAndExcerptsShort) {
    // The explicit length 13 keeps the text after the embedded zero byte.
    EXPECT_EQ(EscapedControlBytes(std::string("A\x1b[2J\n\t\r\x7f\0Z\xc3\xa9", 13)),
              "A\\x1b[2J\\n\\t\\r\\x7f\\x00Z\xc3\xa9");
    EXPECT_EQ(Excerpt("short"), "short");
    const std::string longLine(10 * 1000 * 1000, 'x');
    EXPECT_EQ(Excerpt(longLine, 8), "xxxxxxxx...");
    // The limit counts source bytes, not the longer escaped output.
    EXPECT_EQ(Excerpt("\x01\x02\x03", 2), "\\x01\\x02...");
}

}  // namespace
}  // namespace qzdev::text
