/*
 * Pairs each present HID interface with its unit or with a reason why it has none. The survey
 * takes the IDs from the bus's details where there are any, then looks the path up among the
 * units. An interface without a unit is opened and checked in turn for vendor, product row,
 * capabilities and free slots, and the first check that fails gives the reason. Two lookups share
 * the bus walk and the product table with it.
 */
#include "interface_survey.h"

#include <algorithm>

#include "discovery.h"
#include "product_table.h"
#include "text.h"
#include "vendor_id.h"

namespace qzdev {

namespace {

std::string Hex4(uint16_t value) { return "0x" + text::HexNumber(value, 4, text::HexCase::Upper); }

// Why a device of the maker's whose type has a row did not become a unit.
std::string WhyMatchedDeviceIsNoUnit(platform::HidHandle& handle, const ProductRow& row) {
    HidCapabilityRecord record;
    std::string problem;
    if (!handle.capabilities(record, problem)) return problem;
    const std::vector<UnitSummary> units = ListUnits();
    // With 2 slots in the row, two listed units of this type mean no free slot; one listed unit
    // leads to the last reason.
    const auto placed = std::count_if(units.begin(), units.end(),
                                      [&](const UnitSummary& unit) { return unit.typeCode == row.typeCode; });
    if (placed >= row.slots) return "type " + std::to_string(row.typeCode) + " has no free slot";
    // Reached by elimination: the capabilities could be read and a slot is free.
    return "its unit could not be opened or started";
}

void FindWhyNoUnit(platform::HidBus& bus, SurveyedInterface& entry) {
    std::unique_ptr<platform::HidHandle> handle = bus.open(entry.path);
    if (!handle) {
        entry.whyNoUnit = bus.openProblem(entry.path).reason;
        return;
    }
    platform::DeviceAttributes attributes;
    if (!handle->attributes(attributes)) {
        entry.whyNoUnit = "its vendor and product IDs cannot be read";
        return;
    }
    // Replaces the IDs taken from the bus's details; after a failed open or attribute read those
    // stay as they were.
    entry.vendorId = attributes.vendorId;
    entry.productId = attributes.productId;
    if (attributes.vendorId != MakerVendorId()) {
        entry.whyNoUnit = "vendor " + Hex4(attributes.vendorId) +
                          " is not the maker's (QZDEV_VENDOR_ID=" + Hex4(MakerVendorId()) + ")";
        return;
    }
    for (const ProductRow& row : kProductTable) {
        if (row.productId != attributes.productId) continue;
        entry.whyNoUnit = WhyMatchedDeviceIsNoUnit(*handle, row);
        return;
    }
    entry.whyNoUnit = "product " + Hex4(attributes.productId) + " is in no product table row";
}

}  // namespace

std::vector<SurveyedInterface> SurveyInterfaces(platform::HidBus& bus) {
    std::vector<SurveyedInterface> survey;
    VisitPresentInterfaces(bus, [&](const std::string& path) {
        SurveyedInterface entry;
        entry.path = path;
        entry.details = bus.interfaceDetails(path);
        if (entry.details) {
            entry.vendorId = entry.details->vendorId;
            entry.productId = entry.details->productId;
        }
        entry.unit = FindUnitSummary(path);
        if (!entry.unit) FindWhyNoUnit(bus, entry);
        survey.push_back(std::move(entry));
    });
    return survey;
}

std::optional<std::string> FindPresentInterface(platform::HidBus& bus, const std::string& path) {
    std::optional<std::string> found;
    VisitPresentInterfaces(bus, [&](const std::string& present) {
        // The walk goes on after a match, so testing `found` first keeps the earliest one.
        if (!found && text::EqualIgnoringAsciiCase(present, path)) found = present;
    });
    return found;
}

std::optional<drivers::OpenRead> FeatureReadAtOpen(uint16_t vendorId, uint16_t productId) {
    if (vendorId != MakerVendorId()) return std::nullopt;
    for (const ProductRow& row : kProductTable) {
        if (row.productId != productId) continue;
        // Report ID 0 in the row marks a driver that reads no feature report at open.
        if (row.device->openRead.reportId == 0) return std::nullopt;
        return row.device->openRead;
    }
    return std::nullopt;
}

}  // namespace qzdev
