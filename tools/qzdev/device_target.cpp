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

bool RecordableDescriptor(platform::HidHandle& handle, std::vector<uint8_t>& bytes, bool& rebuilt,
                          std::string& problem) {
    rebuilt = false;
    if (handle.reportDescriptor(bytes) && !bytes.empty()) return true;
    HidCapabilityRecord record;
    std::string why;
    if (!handle.capabilities(record, why)) {
        problem = "the report descriptor cannot be read from the device, nor its capabilities: " + why;
        return false;
    }
    bytes = descriptor::RebuiltDescriptor(record, why);
    if (bytes.empty()) {
        problem = "the system gives no report descriptor, and " + why;
        return false;
    }
    rebuilt = true;
    return true;
}

}  // namespace qzdev::tool
