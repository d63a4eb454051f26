// The device types of the library: one row per USB product ID, in the fixed
// order in which every walk over all types goes (identification, search by
// path, hot-plug handling, teardown). A row names its type's description;
// each type's table in the registry's slots follows those of the lower type
// codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "drivers/drave.h"
#include "drivers/read_only.h"
#include "drivers/record_driver.h"
#include "drivers/signed_record.h"
#include "drivers/small_device.h"
#include "drivers/types_13_3_2.h"
#include "drivers/zephal_panel.h"

namespace qzdev {

struct ProductRow {
    const drivers::DeviceDescription* device;
    uint16_t productId;
    int slots;
    int typeCode = 0;   // the description's
    int firstSlot = 0;  // offset of the type's table in the registry's slots
};

namespace product_table_detail {

// In identification order.
constexpr ProductRow kRows[] = {
    {&drivers::kType01Device, 16, 16}, {&drivers::kType08Device, 24, 16}, {&drivers::kType02Device, 32, 32},
    {&drivers::kType07Device, 40, 32}, {&drivers::kTelunDevice, 44, 32},  {&drivers::kType03Device, 48, 32},
    {&drivers::kType04Device, 64, 16}, {&drivers::kMarosDevice, 72, 8},   {&drivers::kType05Device, 80, 16},
    {&drivers::kType06Device, 96, 4},  {&drivers::kZephalDevice, 100, 4}, {&drivers::kType13Device, 768, 4},
    {&drivers::kType10Device, 112, 8}, {&drivers::kType14Device, 56, 8},  {&drivers::kKorvinDevice, 60, 8},
    {&drivers::kDraveDevice, 116, 4},  {&drivers::kType09Device, 512, 4},
};

constexpr auto Completed() {
    std::array<ProductRow, std::size(kRows)> rows{};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i] = kRows[i];
        rows[i].typeCode = kRows[i].device->traits.typeCode;
    }
    for (ProductRow& row : rows)
        for (const ProductRow& other : rows)
            if (other.typeCode < row.typeCode) row.firstSlot += other.slots;
    return rows;
}

}  // namespace product_table_detail

inline constexpr int kMinTypeCode = 1;
inline constexpr int kMaxTypeCode = 18;
inline constexpr int kUnusedTypeCode = 16;

inline constexpr auto kProductTable = product_table_detail::Completed();

inline constexpr int kTotalSlots = [] {
    int total = 0;
    for (const ProductRow& row : kProductTable) total += row.slots;
    return total;
}();

// The row of a type code; null for a code outside 1 to 18, or 16.
constexpr const ProductRow* ProductRowForType(int typeCode) {
    for (const ProductRow& row : kProductTable)
        if (row.typeCode == typeCode) return &row;
    return nullptr;
}

}  // namespace qzdev
