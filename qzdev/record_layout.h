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
    std::span<const RecordField> fields;
};

constexpr size_t SizeOf(FieldType type) {
    switch (type) {
    case FieldType::Int8:
    case FieldType::UInt8: return 1;
    case FieldType::Int16:
    case FieldType::UInt16: return 2;
    case FieldType::Int32:
    case FieldType::UInt32: return 4;
    }
    return 0;
}

// Bytes of a packed record of these fields.
constexpr size_t RecordSize(std::span<const RecordField> fields) {
    size_t size = 0;
    for (const RecordField& field : fields) size += SizeOf(field.type) * field.count;
    return size;
}
constexpr size_t RecordSize(const RecordLayout& layout) { return RecordSize(layout.fields); }

// The layout of `Record` made of `kFields`; it does not compile when the
// fields do not add up to the record's size.
template <class Record, const auto& kFields>
constexpr RecordLayout RecordLayoutOf() {
    static_assert(RecordSize(kFields) == sizeof(Record), "the fields do not match the record");
    return {kFields};
}

// The layout of a type's input record; null for a type without one.
const RecordLayout* RecordLayoutForType(int typeCode);

// "name=value name=value ...": values in decimal (signed fields signed), an
// array as comma-separated values.
std::string FormatRecord(const RecordLayout& layout, const void* record);
// The same appended to `text`, for a caller that keeps one buffer for many
// lines.
void AppendRecord(std::string& text, const RecordLayout& layout, const void* record);

}  // namespace qzdev
