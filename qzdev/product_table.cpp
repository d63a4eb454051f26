#include "product_table.h"

#include "drivers/driver_factories.h"

namespace qzdev {

namespace {
// Offsets of each type's table in the flat slot array, in type-code order.
constexpr int Offset(int typeCode) {
    constexpr int kSlotsByType[] = {0, 16, 32, 32, 16, 16, 4, 32, 16, 4, 8, 8, 4, 4, 8, 4, 0, 8, 32};
    int offset = 0;
    for (int t = 1; t < typeCode; ++t) offset += kSlotsByType[t];
    return offset;
}
}  // namespace

const std::array<ProductRow, 17> kProductTable = {{
    {1, 16, 16, Offset(1), "Type01Device", UnitFamily::Hid, drivers::MakeType01Device},
    {8, 24, 16, Offset(8), "Type08Device", UnitFamily::Hid, drivers::MakeType08Device},
    {2, 32, 32, Offset(2), "Type02Device", UnitFamily::Hid, drivers::MakeType02Device},
    {7, 40, 32, Offset(7), "Type07Device", UnitFamily::Hid, drivers::MakeType07Device},
    {18, 44, 32, Offset(18), "TelunDevice", UnitFamily::Slim, drivers::MakeTelunDevice},
    {3, 48, 32, Offset(3), "Type03Device", UnitFamily::Hid, drivers::MakeType03Device},
    {4, 64, 16, Offset(4), "Type04Device", UnitFamily::Hid, drivers::MakeType04Device},
    {11, 72, 8, Offset(11), "MarosDevice", UnitFamily::Slim, drivers::MakeMarosDevice},
    {5, 80, 16, Offset(5), "Type05Device", UnitFamily::Hid, drivers::MakeType05Device},
    {6, 96, 4, Offset(6), "Type06Device", UnitFamily::Hid, drivers::MakeType06Device},
    {12, 100, 4, Offset(12), "ZephalDevice", UnitFamily::Hid, drivers::MakeZephalDevice},
    {13, 768, 4, Offset(13), "Type13Device", UnitFamily::Hid, drivers::MakeType13Device},
    {10, 112, 8, Offset(10), "Type10Device", UnitFamily::Hid, drivers::MakeType10Device},
    {14, 56, 8, Offset(14), "Type14Device", UnitFamily::Hid, drivers::MakeType14Device},
    {17, 60, 8, Offset(17), "KorvinDevice", UnitFamily::Slim, drivers::MakeKorvinDevice},
    {15, 116, 4, Offset(15), "DraveDevice", UnitFamily::Hid, drivers::MakeDraveDevice},
    {9, 512, 4, Offset(9), "Type09Device", UnitFamily::Hid, drivers::MakeType09Device},
}};

const ProductRow* ProductRowForType(int typeCode) {
    for (const ProductRow& row : kProductTable)
        if (row.typeCode == typeCode) return &row;
    return nullptr;
}

}  // namespace qzdev
