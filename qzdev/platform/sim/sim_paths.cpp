/*
 * Builds a path from the model's identity, or takes the model's own, and numbers it until its
 * upper-cased key is free.
 */
#include "platform/sim/sim_paths.h"

#include "text.h"

namespace qzdev::platform::sim {

namespace {

std::string IdentityPath(const SimDeviceModel& model) {
    // The last choice is a temporary, so the expression yields a copy, which the reference keeps
    // alive until the return.
    const std::string& where = !model.physicalPath.empty() ? model.physicalPath
                               : !model.name.empty()       ? model.name
                                                           : std::string("device");
    return "sim:" + text::HexNumber(model.busType, 4) + ":" + text::HexNumber(model.vendorId, 4) + ":" +
           text::HexNumber(model.productId, 4) + ":" + where;
}

}  // namespace

std::string PathKey(std::string_view path) { return text::UpperCasedAscii(path); }

std::string UniqueDevicePath(const SimDeviceModel& model, const std::function<bool(const std::string&)>& taken) {
    if (!model.path.empty() && !taken(PathKey(model.path))) return model.path;
    const std::string base = model.path.empty() ? IdentityPath(model) : model.path;
    // There are finitely many present devices, so a free number is found.
    for (unsigned n = model.path.empty() ? 0 : 1;; ++n) {
        std::string candidate = base + ":" + std::to_string(n);
        // With "A" and "a:1" taken, a model path "a" becomes "a:2", since keys ignore case.
        if (!taken(PathKey(candidate))) return candidate;
    }
}

}  // namespace qzdev::platform::sim
