/*
 * Turns the registry's live units into UnitSummary values that own their strings, so a caller can
 * keep them without holding a unit. The slot walk and the path lookup both follow the product
 * table and hand what they find to Summarise. ID matching and the two formatters touch no unit.
 */
#include "unit_listing.h"

#include <cstdio>

#include "io/unit.h"
#include "library_state.h"
#include "text.h"
#include "vendor_id.h"

namespace qzdev {

namespace {
// The values are positional and must keep the field order of UnitSummary. Without HID info the
// version is 0 and no input is read; a plain 0 there would make the conditional an int, which the
// braces refuse to narrow.
UnitSummary Summarise(const ProductRow& row, int index, const Unit& unit) {
    const HidDeviceInfo* hid = unit.hid();
    return {row.typeCode,
            index,
            unit.devicePath(),
            hid ? hid->attributes.versionNumber : uint16_t{0},
            unit.serialNumber(),
            unit.connected(),
            hid && !hid->inputReportBuffer.empty(),
            unit.reportsParsed()};
}
}  // namespace

std::vector<UnitSummary> ListUnits() {
    std::vector<UnitSummary> units;
    const Registry& registry = Library().registry;
    for (const ProductRow& row : kProductTable) {
        for (int i = 0; i < row.slots; ++i) {
            const Unit* unit = registry.At(row, i);
            // Empty slots are skipped but keep their number: units in slots 0 and 2 are listed
            // with indexes 0 and 2.
            if (unit == nullptr) continue;
            units.push_back(Summarise(row, i, *unit));
        }
    }
    return units;
}

std::optional<UnitSummary> FindUnitSummary(const std::string& path) {
    for (const ProductRow& row : kProductTable) {
        int index;
        // `index` has no value until the lookup answers 0.
        if (FindUnitByPath(Library().registry, row.typeCode, path, index) == 0)
            return Summarise(row, index, *Library().registry.At(row, index));
    }
    return std::nullopt;
}

DeviceMatch MatchDeviceIds(uint16_t vendorId, uint16_t productId) {
    for (const ProductRow& row : kProductTable) {
        // The product ID is tested first, so a foreign vendor's unlisted product is
        // UnknownProduct, not OtherVendor.
        if (row.productId == productId)
            return vendorId == MakerVendorId() ? DeviceMatch::Matches : DeviceMatch::OtherVendor;
    }
    return DeviceMatch::UnknownProduct;
}

std::string FormatVersion(uint16_t versionNumber) {
    char text[16];
    // The longest result, "255.255", fits easily.
    std::snprintf(text, sizeof text, "%d.%02d", versionNumber >> 8, versionNumber & 0xFF);
    return text;
}

std::string ReceivedReportLine(int typeCode, int unitIndex, bool feature, std::span<const uint8_t> bytes) {
    std::string line =
        "out " + std::to_string(typeCode) + ' ' + std::to_string(unitIndex) + (feature ? " feature" : " output");
    // Each byte brings its own leading blank, so none is added here; without bytes the line ends
    // at the word.
    text::AppendHexBytes(line, bytes, text::HexCase::Lower);
    return line;
}

}  // namespace qzdev
