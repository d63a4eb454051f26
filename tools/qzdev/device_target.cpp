/*
 * Turns a word from the command line into a HID interface and gets from it what describes its
 * reports. The descriptor is preferred; capabilities are asked for only when it cannot be read or
 * is empty, and an empty `descriptor` is what tells the later steps to use them. Both the overload
 * that opens a path and RecordableDescriptor go through the ReadDeviceReports that takes a handle.
 */
#include "device_target.h"

namespace qzdev::tool {

DeviceTarget FindDeviceTarget(platform::HidBus& bus, const std::string& word) {
    DeviceTarget target;
    switch (bus.interfaceOfNode(word, target.path)) {
    case platform::NodeKind::Hid: target.kind = TargetKind::Interface; return target;
    case platform::NodeKind::NotHid: target.kind = TargetKind::NotHid; return target;
    case platform::NodeKind::NotANode: break;
    }
    // Only a word that is no device file gets this second try, as an interface path; a NotHid node
    // has already returned.
    if (std::optional<std::string> path = FindPresentInterface(bus, word)) {
        target.kind = TargetKind::Interface;
        target.path = std::move(*path);
    }
    return target;
}

bool ReadDeviceReports(platform::HidHandle& handle, DeviceReports& out, std::string& problem) {
    out.descriptor.clear();
    if (handle.reportDescriptor(out.descriptor) && !out.descriptor.empty()) return true;
    // A failed read may have left bytes behind, and callers take a descriptor that is not empty as
    // the answer.
    out.descriptor.clear();
    std::string why;
    if (!handle.capabilities(out.capabilities, why)) {
        problem = "the report descriptor cannot be read from the device, nor its capabilities: " + why;
        return false;
    }
    return true;
}

bool ReadDeviceReports(platform::HidBus& bus, const std::string& path, DeviceReports& out, std::string& problem) {
    std::unique_ptr<platform::HidHandle> handle = bus.open(path);
    if (!handle) {
        const platform::OpenProblem open = bus.openProblem(path);
        problem = open.hint.empty() ? open.reason : open.reason + ". " + open.hint;
        return false;
    }
    return ReadDeviceReports(*handle, out, problem);
}

bool RecordableDescriptor(platform::HidHandle& handle, std::vector<uint8_t>& bytes, bool& rebuilt,
                          std::string& problem) {
    rebuilt = false;
    DeviceReports reports;
    if (!ReadDeviceReports(handle, reports, problem)) return false;
    if (!reports.descriptor.empty()) {
        bytes = std::move(reports.descriptor);
        return true;
    }
    std::string why;
    bytes = descriptor::RebuiltDescriptor(reports.capabilities, why);
    if (bytes.empty()) {
        problem = "the system gives no report descriptor, and " + why;
        return false;
    }
    rebuilt = true;
    return true;
}

}  // namespace qzdev::tool
