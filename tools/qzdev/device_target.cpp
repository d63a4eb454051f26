#include "device_target.h"

namespace qzdev::tool {

DeviceTarget FindDeviceTarget(platform::HidBus& bus, const std::string& word) {
    DeviceTarget target;
    switch (bus.interfaceOfNode(word, target.path)) {
    case platform::NodeKind::Hid: target.kind = TargetKind::Interface; return target;
    case platform::NodeKind::NotHid: target.kind = TargetKind::NotHid; return target;
    case platform::NodeKind::NotANode: break;
    }
    if (std::optional<std::string> path = FindPresentInterface(bus, word)) {
        target.kind = TargetKind::Interface;
        target.path = std::move(*path);
    }
    return target;
}

bool ReadDeviceDescriptor(platform::HidBus& bus, const std::string& path, std::vector<uint8_t>& bytes,
                          std::string& problem) {
    std::unique_ptr<platform::HidHandle> handle = bus.open(path);
    if (!handle) {
        const platform::OpenProblem open = bus.openProblem(path);
        problem = open.hint.empty() ? open.reason : open.reason + ". " + open.hint;
        return false;
    }
    if (!handle->reportDescriptor(bytes)) {
        problem = "the report descriptor cannot be read from the device";
        return false;
    }
    return true;
}

}  // namespace qzdev::tool
