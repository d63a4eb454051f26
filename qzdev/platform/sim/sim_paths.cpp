#include "platform/sim/sim_paths.h"

#include <cstdio>

namespace qzdev::platform::sim {

namespace {

std::string Hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(value));
    return text;
}

std::string IdentityPath(const SimDeviceModel& model) {
    const std::string& where = !model.physicalPath.empty() ? model.physicalPath
                               : !model.name.empty()       ? model.name
                                                           : std::string("device");
    return "sim:" + Hex4(model.busType) + ":" + Hex4(model.vendorId) + ":" +
           Hex4(model.productId) + ":" + where;
}

}  // namespace

std::string PathKey(std::string_view path) {
    std::string key(path);
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
}

std::string UniqueDevicePath(const SimDeviceModel& model,
                             const std::function<bool(const std::string&)>& taken) {
    if (!model.path.empty() && !taken(PathKey(model.path))) return model.path;
    const std::string base = model.path.empty() ? IdentityPath(model) : model.path;
    // There are finitely many present devices, so a free number is found.
    for (unsigned n = model.path.empty() ? 0 : 1;; ++n) {
        std::string candidate = base + ":" + std::to_string(n);
        if (!taken(PathKey(candidate))) return candidate;
    }
}

}  // namespace qzdev::platform::sim
