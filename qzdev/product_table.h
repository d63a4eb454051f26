// The device types of the library: one row per USB product ID, in the fixed
// order in which every walk over all types goes (identification, search by
// path, hot-plug handling, teardown).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "unit_ptr.h"

namespace qzdev::platform {
class HidBus;
}

namespace qzdev {

enum class UnitFamily { Hid, Slim };

// Makes the driver object of a row's class on a device path of `bus`. A
// Hid-family unit has opened its device on `bus` and made its open-time reads
// when this returns; a Slim-family unit has only recorded its path (the
// registry opens it on the bus once it is placed).
using UnitFactory = UnitPtr (*)(platform::HidBus& bus, std::string_view devicePath);

struct ProductRow {
    int typeCode;
    uint16_t productId;
    int slots;
    int firstSlot;  // offset of the type's table in the registry's slots
    std::string_view driverName;
    UnitFamily family;
    UnitFactory makeUnit;
};

inline constexpr int kMinTypeCode = 1;
inline constexpr int kMaxTypeCode = 18;
inline constexpr int kUnusedTypeCode = 16;
inline constexpr int kTotalSlots = 244;

// In identification order.
extern const std::array<ProductRow, 17> kProductTable;

// The row of a type code; null for a code outside 1 to 18, or 16.
const ProductRow* ProductRowForType(int typeCode);

}  // namespace qzdev
