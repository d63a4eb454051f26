#include "version_override_bus.h"

namespace qzdev::vmtest {

namespace {

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

class VersionOverrideHandle final : public platform::HidHandle {
public:
    VersionOverrideHandle(std::unique_ptr<platform::HidHandle> inner, uint16_t version)
        : inner_(std::move(inner)), version_(version) {}

    bool attributes(platform::DeviceAttributes& out) override {
        if (!inner_->attributes(out)) return false;
        out.versionNumber = version_;
        return true;
    }
    bool capabilities(HidCapabilityRecord& out, std::string& problem) override {
        return inner_->capabilities(out, problem);
    }
    bool reportDescriptor(std::vector<uint8_t>& out) override { return inner_->reportDescriptor(out); }
    bool serialNumber(std::string& out) override { return inner_->serialNumber(out); }
    platform::ReadResult readInput(std::span<uint8_t> buffer, platform::WakeEvent& wake) override {
        return inner_->readInput(buffer, wake);
    }
    bool getFeature(std::span<uint8_t> buffer) override { return inner_->getFeature(buffer); }
    bool setFeature(std::span<const uint8_t> report) override { return inner_->setFeature(report); }
    bool writeOutput(std::span<const uint8_t> report) override { return inner_->writeOutput(report); }
    uint32_t lastError() const override { return inner_->lastError(); }

private:
    std::unique_ptr<platform::HidHandle> inner_;
    uint16_t version_;
};

}  // namespace

VersionOverrideBus::VersionOverrideBus(std::shared_ptr<platform::HidBus> inner,
                                       std::map<std::string, uint16_t> versions)
    : inner_(std::move(inner)) {
    for (auto& [path, version] : versions) versions_[Upper(path)] = version;
}

std::unique_ptr<platform::InterfaceSet> VersionOverrideBus::presentInterfaces() { return inner_->presentInterfaces(); }

std::unique_ptr<platform::HidHandle> VersionOverrideBus::open(const std::string& path) {
    std::unique_ptr<platform::HidHandle> handle = inner_->open(path);
    const auto found = versions_.find(Upper(path));
    if (!handle || found == versions_.end()) return handle;
    return std::make_unique<VersionOverrideHandle>(std::move(handle), found->second);
}

bool VersionOverrideBus::startEvents() { return inner_->startEvents(); }
void VersionOverrideBus::stopEvents() { inner_->stopEvents(); }
int VersionOverrideBus::eventDescriptor() const { return inner_->eventDescriptor(); }
std::vector<platform::DeviceEvent> VersionOverrideBus::takeEvents() { return inner_->takeEvents(); }

}  // namespace qzdev::vmtest
