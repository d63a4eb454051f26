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

// Read-only units (types 9 and 14).
constexpr RecordField kType09Fields[] = {{"values", FieldType::UInt8, 6}, {"buttons", FieldType::UInt8}};
constexpr RecordField kType14Fields[] = {
    {"selector", FieldType::UInt8}, {"flagA", FieldType::UInt8},      {"threeWay", FieldType::UInt8},
    {"flagB", FieldType::UInt8},    {"contacts", FieldType::UInt16},
};

// Byte-record units (types 5, 8 and 10; 8 has the fields of 5).
constexpr RecordField kType05Fields[] = {
    {"valueA", FieldType::Int16}, {"valueB", FieldType::Int16}, {"byteC", FieldType::UInt8}};
constexpr RecordField kType10Fields[] = {{"valueA", FieldType::Int16}, {"byteB", FieldType::UInt8}};

// The DRAVE unit (type 15).
constexpr RecordField kDraveFields[] = {{"code", FieldType::UInt32}};

// Signed-value units (types 6, 4, 7 and 1).
constexpr RecordField kType06Fields[] = {
    {"value1", FieldType::Int16}, {"value2", FieldType::Int16}, {"value3", FieldType::Int16},
    {"value4", FieldType::Int16}, {"value5", FieldType::Int16}, {"state1", FieldType::UInt8},
    {"state2", FieldType::UInt8},
};
constexpr RecordField kType04Fields[] = {{"value1", FieldType::Int16}, {"state", FieldType::UInt8}};
// Four values of 2 bytes and one state byte make 9 bytes, the size DecodeSignedRecord asserts for
// type 7's layout {4, 1}.
constexpr RecordField kType07Fields[] = {
    {"value1", FieldType::Int16}, {"value2", FieldType::Int16}, {"value3", FieldType::Int16},
    {"value4", FieldType::Int16}, {"state", FieldType::UInt8},
};
constexpr RecordField kType01Fields[] = {{"value1", FieldType::Int16}, {"value2", FieldType::Int16}};

// Small devices (types 17, 11 and 18).
constexpr RecordField kKorvinFields[] = {
    {"lowPosition", FieldType::UInt8}, {"middlePosition", FieldType::UInt8}, {"highPosition", FieldType::UInt8}};
// value4 is a plain byte: DecodeMarosInput widens the first three with sign but takes this one as
// it is, so a raw 0xFF gives -1 in value3 and 255 in value4.
constexpr RecordField kMarosFields[] = {
    {"value1", FieldType::Int16}, {"value2", FieldType::Int16}, {"value3", FieldType::Int16},
    {"value4", FieldType::UInt8}};
// DecodeTelunInput leaves flag2's bit in place, so it is 0 or 2 while flag1 is 0 or 1; the four
// switches hold 1 to 3.
constexpr RecordField kTelunFields[] = {
    {"value1", FieldType::Int16},   {"flag1", FieldType::UInt16},   {"value2", FieldType::Int16},
    {"flag2", FieldType::UInt16},   {"switch1", FieldType::UInt16}, {"switch2", FieldType::UInt16},
    {"switch3", FieldType::UInt16}, {"switch4", FieldType::UInt16}, {"state", FieldType::UInt8},
};

// Types 13, 3 and 2 (3 and 2 have the same one-byte record).
constexpr RecordField kType13Fields[] = {
    {"value1", FieldType::Int16}, {"value2", FieldType::Int16}, {"switchWord", FieldType::UInt16},
    {"switchByte", FieldType::UInt8}};
constexpr RecordField kStateByteFields[] = {{"state", FieldType::UInt8}};

// One row per type code. Codes must stay unique because the search stops at the first match; row
// order has no other effect. Types 5 and 8, and types 3 and 2, share a field table, so an edit to
// it changes both.
constexpr RecordLayout kLayouts[] = {
    {12, kZephalFields},
    {9, kType09Fields},
    {14, kType14Fields},
    {5, kType05Fields},
    {8, kType05Fields},
    {10, kType10Fields},
    {15, kDraveFields},
    {6, kType06Fields},
    {4, kType04Fields},
    {7, kType07Fields},
    {1, kType01Fields},
    {17, kKorvinFields},
    {11, kMarosFields},
    {18, kTelunFields},
    {13, kType13Fields},
    {3, kStateByteFields},
    {2, kStateByteFields},
};

}  // namespace

const RecordLayout* RecordLayoutForType(int typeCode) {
    // The row must be bound by reference: the address of a loop copy would dangle after the
    // return. The table itself has static storage, so the pointer stays valid and callers must not
    // free it.
    for (const RecordLayout& layout : kLayouts)
        if (layout.typeCode == typeCode) return &layout;
    // Codes without a row, such as 0 or 16, end here, so callers must check for null.
    return nullptr;
}

}  // namespace qzdev
