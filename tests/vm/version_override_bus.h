// A bus that passes everything to another bus but reports a chosen version
// number for some device paths. A uhid device has no USB parent, so the
// Linux backend reads its version as 0; this lets the test reach the code
// paths of later firmware versions through the real kernel all the same.
// Test only: the library never uses it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/hid_bus.h"

namespace qzdev::vmtest {

class VersionOverrideBus final : public platform::HidBus {
public:
    // `versions` by device path, compared without regard to letter case.
    VersionOverrideBus(std::shared_ptr<platform::HidBus> inner, std::map<std::string, uint16_t> versions);

    std::unique_ptr<platform::InterfaceSet> presentInterfaces() override;
    std::unique_ptr<platform::HidHandle> open(const std::string& path) override;
    // The inner bus's write handle (a plain one on Windows), with the version.
    std::unique_ptr<platform::HidHandle> openForWriting(const std::string& path) override;
    bool startEvents() override;
    void stopEvents() override;
    int eventDescriptor() const override;
    std::vector<platform::DeviceEvent> takeEvents() override;

private:
    std::unique_ptr<platform::HidHandle> withVersion(std::unique_ptr<platform::HidHandle> handle,
                                                     const std::string& path) const;

    std::shared_ptr<platform::HidBus> inner_;
    std::map<std::string, uint16_t> versions_;  // keyed by upper-cased path
};

}  // namespace qzdev::vmtest
