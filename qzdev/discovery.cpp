#include "discovery.h"

#include <array>
#include <exception>
#include <functional>

#include "io/unit.h"
#include "platform/debug_log.h"
#include "platform/hid_bus.h"
#include "vendor_id.h"

namespace qzdev {

namespace {
// A member that keeps failing with an error other than the end of the list
// is asked this often before the pass gives up.
constexpr int kEnumerationAttempts = 16;
}  // namespace

int MatchVendorProduct(platform::HidBus& bus, const std::string& path, uint16_t vendorId, uint16_t productId) {
    std::unique_ptr<platform::HidHandle> handle = bus.open(path);
    if (!handle) return 0;
    platform::DeviceAttributes attributes;
    const bool ok = handle->attributes(attributes);
    return ok && attributes.vendorId == vendorId && attributes.productId == productId ? 1 : 0;
}

const ProductRow* IdentifyDevice(platform::HidBus& bus, const std::string& path) {
    const uint16_t vendorId = MakerVendorId();
    for (const ProductRow& row : kProductTable)
        if (MatchVendorProduct(bus, path, vendorId, row.productId) == 1) return &row;
    return nullptr;
}

void VisitPresentInterfaces(platform::HidBus& bus, const std::function<void(const std::string&)>& visit) {
    std::unique_ptr<platform::InterfaceSet> set = bus.presentInterfaces();
    if (!set) {
        DebugLog("the set of present HID interfaces cannot be had");
        return;
    }
    int attempts = 0;
    for (size_t member = 0;;) {
        std::string path;
        const platform::MemberStatus status = set->member(member, path);
        if (status == platform::MemberStatus::NoMoreItems) break;
        if (status == platform::MemberStatus::Error) {
            if (++attempts < kEnumerationAttempts) continue;
            DebugLog("enumeration keeps failing at member %zu; the pass ends there", member);
            break;
        }
        attempts = 0;
        ++member;
        if (status == platform::MemberStatus::DetailFailed) continue;
        visit(path);
    }
}

void RunDiscovery(Registry& registry, platform::HidBus& bus) {
    std::array<int, kMaxTypeCode + 1> nextIndex{};
    VisitPresentInterfaces(bus, [&](const std::string& path) {
        if (path.size() > kMaxDevicePathLength) {
            // Cut short, two devices could share one path: leave it out.
            DebugLog("skipping a device path of %zu characters (at most %zu): %s", path.size(), kMaxDevicePathLength,
                     path.c_str());
            return;
        }
        try {
            const ProductRow* row = IdentifyDevice(bus, path);
            if (row == nullptr) return;
            UnitPtr unit = drivers::MakeDriver(*row->device, bus, path);
            if (!unit) return;
            int& index = nextIndex[row->typeCode];
            if (index >= row->slots) return;  // the type's table is full: the unit goes
            // A unit that cannot start leaves its index to the next one.
            if (registry.PlaceAndStart(*row, index, std::move(unit), bus)) ++index;
        } catch (const std::exception& failure) {
            // No memory or no thread for this unit: it is skipped, the pass goes on.
            DebugLog("%s: %s", path.c_str(), failure.what());
        }
    });
}

}  // namespace qzdev
