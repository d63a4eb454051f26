#include "record_layout.h"

#include <cstring>

namespace qzdev {

namespace {

size_t SizeOf(FieldType type) {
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

size_t RecordSize(const RecordLayout& layout) {
    size_t size = 0;
    for (const RecordField& field : layout.fields) size += SizeOf(field.type) * field.count;
    return size;
}

std::string FormatRecord(const RecordLayout& layout, const void* record) {
    const uint8_t* at = static_cast<const uint8_t*>(record);
    std::string text;
    for (const RecordField& field : layout.fields) {
        if (!text.empty()) text += ' ';
        text += field.name;
        text += '=';
        for (uint16_t i = 0; i < field.count; ++i) {
            if (i > 0) text += ',';
            text += std::to_string(ReadValue(field.type, at));
            at += SizeOf(field.type);
        }
    }
    return text;
}

}  // namespace qzdev
