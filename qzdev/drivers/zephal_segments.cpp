/*
 * Turns text into seven-segment bytes through a 128-entry table built at compile time from the
 * letter, digit and symbol lists. EncodeSegments walks the text, looks up each character with
 * SegmentsOf and folds a following dot into the same output byte. The tables are constant, so
 * calls share no mutable state.
 */
#include "drivers/zephal_segments.h"

#include <algorithm>
#include <array>

namespace qzdev::drivers {

namespace {

constexpr uint8_t kUpperCase[26] = {
    0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71, 0x3D, 0x76, 0x30, 0x1E, 0x70, 0x38, 0x37,  // A-M
    0x54, 0x3F, 0x73, 0x3B, 0x40, 0x6D, 0x31, 0x3E, 0x1C, 0x7E, 0x52, 0x72, 0x1B,  // N-Z
};
constexpr uint8_t kLowerCase[26] = {
    0x5F, 0x7C, 0x58, 0x5E, 0x7B, 0x71, 0x3D, 0x74, 0x30, 0x0C, 0x70, 0x06, 0x37,  // a-m
    0x54, 0x5C, 0x73, 0x3B, 0x50, 0x6D, 0x78, 0x1C, 0x1C, 0x7E, 0x52, 0x5E, 0x1B,  // n-z
};
constexpr uint8_t kDigits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x67};

struct Symbol {
    char character;
    uint8_t segments;
};
constexpr Symbol kSymbols[] = {
    {' ', 0x00}, {'-', 0x40}, {'_', 0x08}, {'=', 0x48}, {'[', 0x39}, {']', 0x0F}, {'.', kDecimalPoint},
};

// One entry per 7-bit character.
constexpr std::array<uint8_t, 128> MakeTable() {
    // Starts all zero, so characters that no list names stay blank.
    std::array<uint8_t, 128> table{};
    for (int i = 0; i < 26; ++i) {
        table['A' + i] = kUpperCase[i];
        table['a' + i] = kLowerCase[i];
    }
    for (int i = 0; i < 10; ++i) table['0' + i] = kDigits[i];
    for (const Symbol& symbol : kSymbols) table[static_cast<unsigned char>(symbol.character)] = symbol.segments;
    return table;
}

constexpr std::array<uint8_t, 128> kSegmentTable = MakeTable();

}  // namespace

uint8_t SegmentsOf(unsigned char character) {
    // Without the bound, bytes from 0x80 up would index past the table.
    return character < kSegmentTable.size() ? kSegmentTable[character] : uint8_t{0};
}

void EncodeSegments(const char* text, uint8_t* out, size_t n) {
    if (out == nullptr) return;
    std::fill(out, out + n, uint8_t{0});
    if (text == nullptr) return;
    size_t at = 0;
    // The two indexes drift apart by one per joined dot: "12.5" fills three positions from four
    // characters, with the point on the 2.
    for (size_t position = 0; position < n && text[at] != '\0'; ++position, ++at) {
        out[position] = SegmentsOf(static_cast<unsigned char>(text[at]));
        // text[at] is not the terminator, so text[at + 1] is still inside the text.
        if (text[at + 1] == '.') {
            out[position] |= kDecimalPoint;
            ++at;
        }
    }
}

}  // namespace qzdev::drivers
