// A handle that passes every call on to the handle it wraps, for test buses
// that change or watch a few calls of the real ones: a subclass overrides
// only what it changes and calls inner() for the rest.
#pragma once

#include <memory>
#include <utility>

#include "platform/hid_bus.h"

namespace qzdev::test {

class ForwardingHandle : public platform::HidHandle {
public:
    explicit ForwardingHandle(std::unique_ptr<platform::HidHandle> inner) : inner_(std::move(inner)) {}

    bool attributes(platform::DeviceAttributes& out) override { return inner_->attributes(out); }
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

protected:
    platform::HidHandle& inner() { return *inner_; }

private:
    std::unique_ptr<platform::HidHandle> inner_;
};

}  // namespace qzdev::test
