#include "unit_listing.h"

#include <cstdio>

#include "io/unit.h"
#include "library_state.h"

namespace qzdev {

std::vector<UnitSummary> ListUnits() {
    std::vector<UnitSummary> units;
    const Registry& registry = Library().registry;
    for (const ProductRow& row : kProductTable) {
        for (int i = 0; i < row.slots; ++i) {
            const Unit* unit = registry.At(row, i);
            if (unit == nullptr) continue;
            units.push_back({row.typeCode, i, unit->devicePath(),
                             unit->hid() ? unit->hid()->attributes.versionNumber : uint16_t{0},
                             unit->serialNumber(), unit->connected()});
        }
    }
    return units;
}

std::string FormatVersion(uint16_t versionNumber) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", versionNumber >> 8, versionNumber & 0xFF);
    return text;
}

}  // namespace qzdev
