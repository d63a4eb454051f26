// Descriptions of the input records that the drivers hand to the input
// callback: field names, types and order, so that tools can print any
// type's record without knowing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qzdev {

enum class FieldType { Int8, UInt8, Int16, UInt16, Int32, UInt32 };

struct RecordField {
    std::string_view name;
    FieldType type;
    uint16_t count = 1;  // above 1: an array of that many elements
};

struct RecordLayout {
    int typeCode;
    std::span<const RecordField> fields;
};

// The layout of a type's input record; null for a type without one.
const RecordLayout* RecordLayoutForType(int typeCode);

// Bytes of a packed record of this layout.
size_t RecordSize(const RecordLayout& layout);

// "name=value name=value ...": values in decimal (signed fields signed), an
// array as comma-separated values.
std::string FormatRecord(const RecordLayout& layout, const void* record);

}  // namespace qzdev
