// Small text helpers of the core: hex numbers and bytes read and written in
// one way everywhere, ASCII-only upper-casing for device paths, and control
// bytes made visible before untrusted text reaches a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qzdev::text {

// The value of one hex digit of either case; -1 for any other character.
// Inline, as ParseHexByte, since a recording's reports are read through them
// byte by byte.
inline int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Removes the UTF-8 byte-order mark that some editors put first, if any.
std::string_view WithoutByteOrderMark(std::string_view text);

// Removes a leading "0x" or "0X", if any.
std::string_view WithoutHexPrefix(std::string_view word);

// Hex digits only (no prefix, sign or blank), 1 to `maxDigits` of them
// (at most 8), so that a mistyped value is refused, never misread.
bool ParseHexDigits(std::string_view word, size_t maxDigits, uint32_t& out);

// Exactly two hex digits.
inline bool ParseHexByte(std::string_view word, uint8_t& out) {
    if (word.size() != 2) return false;
    const int high = HexDigitValue(word[0]);
    const int low = HexDigitValue(word[1]);
    if (high < 0 || low < 0) return false;
    out = static_cast<uint8_t>(high << 4 | low);
    return true;
}

// Where hex text is at fault.
struct HexTextFault {
    size_t offset = 0;  // of the offending character or word in the text
    std::string reason;
};

// Appends the bytes of hex text: words separated by blanks, line ends or
// commas, each "0x" with one or two digits, or an even number of digits
// with or without "0x". False at the first word that is none of these, or
// when the bytes would be more than `maxBytes`.
bool DecodeHexWords(std::string_view text, size_t maxBytes, std::vector<uint8_t>& bytes, HexTextFault& fault);

enum class HexCase { Lower, Upper };

// Appends " xx" (or " XX") for each byte: the form of every byte listing on
// the library's and the tool's output lines.
void AppendHexBytes(std::string& out, std::span<const uint8_t> bytes, HexCase letters = HexCase::Upper);

// `value` as exactly `digits` hex digits (1 to 8), without prefix.
std::string HexNumber(uint32_t value, size_t digits, HexCase letters = HexCase::Lower);

// ASCII letters upper-cased, every other byte as it is: device paths are
// compared this way whatever the process's locale.
std::string UpperCasedAscii(std::string_view text);
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// The text with every byte below 0x20 and 0x7F written as an escape (\n,
// \t, \r or \xHH), so that text from a device or a file cannot drive the
// terminal it is printed on. Bytes from 0x80 up stay.
std::string EscapedControlBytes(std::string_view text);

// At most `limit` bytes of `text`, escaped, with "..." when it was longer:
// what an error message quotes of an offending input.
std::string Excerpt(std::string_view text, size_t limit = 40);

}  // namespace qzdev::text
