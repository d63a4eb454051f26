// Reports of one shape shared by several device types: after the report ID,
// a run of signed 8-bit values and then state bytes taken as they are. The
// record made of them has the values widened with sign to 16 bits, then the
// state bytes. Types differ only in how many of each they have.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "drivers/report_bytes.h"

namespace qzdev::drivers {

struct SignedRecordLayout {
    size_t signedValues;  // report bytes 1 to signedValues
    size_t stateBytes;    // the bytes after them

    // Bytes of the report that are decoded, report ID included.
    constexpr size_t reportLength() const { return 1 + signedValues + stateBytes; }
    // Bytes of the packed record.
    constexpr size_t recordSize() const { return sizeof(int16_t) * signedValues + stateBytes; }
};

// Builds `Record`, the packed record of `kLayout` (its 16-bit values first,
// then its state bytes, in report order), from a report. The report ID is
// not examined; bytes past the layout are ignored; a short report decodes
// as if its missing bytes were 0.
template <class Record, SignedRecordLayout kLayout>
Record DecodeSignedRecord(std::span<const uint8_t> report) {
    static_assert(std::is_trivially_copyable_v<Record>);
    static_assert(sizeof(Record) == kLayout.recordSize(), "the record does not have this layout");
    std::array<uint8_t, sizeof(Record)> bytes{};
    size_t at = 0;
    for (size_t i = 0; i < kLayout.signedValues; ++i) {
        const int16_t value = SignWidenedByteAt(report, 1 + i);
        std::memcpy(&bytes[at], &value, sizeof value);
        at += sizeof value;
    }
    for (size_t i = 0; i < kLayout.stateBytes; ++i) bytes[at++] = ByteAt(report, 1 + kLayout.signedValues + i);
    Record record;
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
}

}  // namespace qzdev::drivers
