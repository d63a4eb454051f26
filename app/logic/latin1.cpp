/*
 * Converts text between UTF-8 and Latin-1, putting a question mark where a character has no
 * Latin-1 form or the bytes are malformed.
 */
#include "latin1.h"

#include <cstdint>

namespace zephalchk {

namespace {

constexpr char kUnmapped = '?';

// Length of the UTF-8 sequence a lead byte starts, 0 for a byte that cannot
// lead one.
size_t SequenceLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which take one
    // byte.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string Latin1FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        const size_t length = SequenceLength(lead);
        bool valid = length != 0 && i + length <= utf8.size();
        for (size_t k = 1; valid && k < length; ++k) valid = IsContinuation(static_cast<uint8_t>(utf8[i + k]));
        if (!valid) {
            out.push_back(kUnmapped);
            // Skips one byte only, so a good character after a broken sequence survives: 0xE2 0x41
            // becomes ?A.
            ++i;
            continue;
        }
        if (length == 1) out.push_back(static_cast<char>(lead));
        else if (length == 2) {
            // 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9; 0xC4 0x80 gives 0x100, which no longer fits.
            const unsigned code = ((lead & 0x1Fu) << 6) | (static_cast<uint8_t>(utf8[i + 1]) & 0x3Fu);
            out.push_back(code <= 0xFF ? static_cast<char>(code) : kUnmapped);
        } else {
            out.push_back(kUnmapped);  // U+0800 and above: no Latin-1 character
        }
        i += length;
    }
    return out;
}

std::string Utf8FromLatin1(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (const char c : latin1) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            // The reverse split: 0xE9 becomes 0xC3 0xA9, so the result may be up to twice the
            // input's length.
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return out;
}

}  // namespace zephalchk
