/*
 * Wraps another bus so that chosen paths show a chosen version. Both open calls go to the inner
 * bus first, then withVersion() looks the path up and, on a match, puts the handle inside one that
 * replaces the version number. Interface lists and device events pass through as they come.
 */
#include "version_override_bus.h"

#include "support/forwarding_handle.h"
#include "text.h"

namespace qzdev::vmtest {

namespace {

class VersionOverrideHandle final : public test::ForwardingHandle {
public:
    VersionOverrideHandle(std::unique_ptr<platform::HidHandle> inner, uint16_t version)
        : ForwardingHandle(std::move(inner)), version_(version) {}

    bool attributes(platform::DeviceAttributes& out) override {
        // The version is replaced after the inner call, which would otherwise overwrite it; a
        // failure is passed on.
        if (!ForwardingHandle::attributes(out)) return false;
        out.versionNumber = version_;
        return true;
    }

private:
    uint16_t version_;
};

}  // namespace

VersionOverrideBus::VersionOverrideBus(std::shared_ptr<platform::HidBus> inner,
                                       std::map<std::string, uint16_t> versions)
    : inner_(std::move(inner)) {
    // Paths that differ just in letter case fall on one entry, and the later one in map order
    // wins.
    for (auto& [path, version] : versions) versions_[text::UpperCasedAscii(path)] = version;
}

std::unique_ptr<platform::InterfaceSet> VersionOverrideBus::presentInterfaces() { return inner_->presentInterfaces(); }

std::unique_ptr<platform::HidHandle> VersionOverrideBus::withVersion(std::unique_ptr<platform::HidHandle> handle,
                                                                      const std::string& path) const {
    const auto found = versions_.find(text::UpperCasedAscii(path));
    // A failed open stays null, and a path without an entry gets the inner handle itself, with its
    // own version.
    if (!handle || found == versions_.end()) return handle;
    return std::make_unique<VersionOverrideHandle>(std::move(handle), found->second);
}

std::unique_ptr<platform::HidHandle> VersionOverrideBus::open(const std::string& path) {
    return withVersion(inner_->open(path), path);
}

std::unique_ptr<platform::HidHandle> VersionOverrideBus::openForWriting(const std::string& path) {
    return withVersion(inner_->openForWriting(path), path);
}

bool VersionOverrideBus::startEvents() { return inner_->startEvents(); }
void VersionOverrideBus::stopEvents() { inner_->stopEvents(); }
int VersionOverrideBus::eventDescriptor() const { return inner_->eventDescriptor(); }
std::vector<platform::DeviceEvent> VersionOverrideBus::takeEvents() { return inner_->takeEvents(); }

}  // namespace qzdev::vmtest
