// Bounds-checked reads of report bytes, shared by every decoder. Reports
// come from devices and are untrusted: a byte past the end of the span reads
// as 0, so a short report decodes as if its missing bytes were zero, and no
// helper ever reads outside the span it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qzdev::drivers {

// Byte `index` of the report, or 0 when the report ends before it.
constexpr uint8_t ByteAt(std::span<const uint8_t> report, size_t index) {
    return index < report.size() ? report[index] : uint8_t{0};
}

enum class Nibble { High, Low };  // bits 7-4, bits 3-0

// A signed 4-bit field: raw 0 to 7 means itself, 8 to 15 means raw - 16.
constexpr int16_t SignedNibble(uint8_t raw) {
    const int value = raw & 0x0F;
    return static_cast<int16_t>(value < 8 ? value : value - 16);
}

// The signed 4-bit field in one half of byte `index` (0 past the end).
constexpr int16_t SignedNibbleAt(std::span<const uint8_t> report, size_t index, Nibble half) {
    const uint8_t byte = ByteAt(report, index);
    return SignedNibble(half == Nibble::High ? static_cast<uint8_t>(byte >> 4) : byte);
}

// Byte `index` widened with its sign (0 past the end).
constexpr int16_t SignWidenedByteAt(std::span<const uint8_t> report, size_t index) {
    return static_cast<int16_t>(static_cast<int8_t>(ByteAt(report, index)));
}

// The 16-bit word in bytes `first` and `first` + 1, most significant first.
constexpr uint16_t BigEndian16At(std::span<const uint8_t> report, size_t first) {
    return static_cast<uint16_t>((ByteAt(report, first) << 8) | ByteAt(report, first + 1));
}

// The 32-bit word in bytes `first` to `first` + 3, most significant first.
constexpr uint32_t BigEndian32At(std::span<const uint8_t> report, size_t first) {
    return (uint32_t{BigEndian16At(report, first)} << 16) | BigEndian16At(report, first + 2);
}

// Stores `value` in bytes `first` to `first` + 3 of `out`, most significant
// first. False, with nothing written, when `out` ends before byte `first` + 3.
constexpr bool PutBigEndian32(std::span<uint8_t> out, size_t first, uint32_t value) {
    if (first > out.size() || out.size() - first < 4) return false;
    for (size_t i = 0; i < 4; ++i) out[first + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    return true;
}

}  // namespace qzdev::drivers
