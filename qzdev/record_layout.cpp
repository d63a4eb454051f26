#include "record_layout.h"

#include <cstring>

#include "product_table.h"

namespace qzdev {

namespace {

template <class T>
long long Read(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return static_cast<long long>(value);
}

long long ReadValue(FieldType type, const uint8_t* at) {
    switch (type) {
    case FieldType::Int8: return Read<int8_t>(at);
    case FieldType::UInt8: return Read<uint8_t>(at);
    case FieldType::Int16: return Read<int16_t>(at);
    case FieldType::UInt16: return Read<uint16_t>(at);
    case FieldType::Int32: return Read<int32_t>(at);
    case FieldType::UInt32: return Read<uint32_t>(at);
    }
    return 0;
}

}  // namespace

const RecordLayout* RecordLayoutForType(int typeCode) {
    const ProductRow* row = ProductRowForType(typeCode);
    return row != nullptr ? &row->device->record : nullptr;
}

void AppendRecord(std::string& text, const RecordLayout& layout, const void* record) {
    const uint8_t* at = static_cast<const uint8_t*>(record);
    const size_t start = text.size();
    for (const RecordField& field : layout.fields) {
        if (text.size() != start) text += ' ';
        text += field.name;
        text += '=';
        for (uint16_t i = 0; i < field.count; ++i) {
            if (i > 0) text += ',';
            text += std::to_string(ReadValue(field.type, at));
            at += SizeOf(field.type);
        }
    }
}

std::string FormatRecord(const RecordLayout& layout, const void* record) {
    std::string text;
    AppendRecord(text, layout, record);
    return text;
}

}  // namespace qzdev
