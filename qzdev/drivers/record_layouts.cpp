// The field tables of every type's input record, in the order and under the
// names the public header declares them.
#include <array>

#include "qzdev.h"
#include "record_layout.h"

namespace qzdev {

namespace {

constexpr RecordField kZephalFields[] = {
    {"crsLDelta", FieldType::Int16}, {"spdDelta", FieldType::Int16}, {"hdgDelta", FieldType::Int16},
    {"altDelta", FieldType::Int16},  {"vsDelta", FieldType::Int16},  {"crsRDelta", FieldType::Int16},
    {"switches", FieldType::UInt32},
};

constexpr RecordLayout kLayouts[] = {
    {12, kZephalFields},
};

}  // namespace

const RecordLayout* RecordLayoutForType(int typeCode) {
    for (const RecordLayout& layout : kLayouts)
        if (layout.typeCode == typeCode) return &layout;
    return nullptr;
}

}  // namespace qzdev
