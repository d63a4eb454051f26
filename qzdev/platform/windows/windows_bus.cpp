// The Windows backend: HID interfaces through SetupAPI and hid.dll, device
// events through the notification window (notify_window.h).
#include <memory>

#include "platform/hid_bus.h"
#include "platform/windows/notify_window.h"

namespace qzdev::platform {

namespace windows {

namespace {

class NoInterfaces final : public InterfaceSet {
public:
    MemberStatus member(size_t, std::string&) override { return MemberStatus::NoMoreItems; }
};

// Finds no device yet. Enumeration (SetupDi over the HID interface class)
// fills presentInterfaces(); open() gives a HidHandle over CreateFileA's
// overlapped shared handle, whose readInput() is OverlappedReader::read
// (overlapped_read.h) and whose calls use hid.dll through hid_api.h. Events
// already arrive through the notification window.
class WindowsHidBus final : public HidBus {
public:
    std::unique_ptr<InterfaceSet> presentInterfaces() override { return std::make_unique<NoInterfaces>(); }
    std::unique_ptr<HidHandle> open(const std::string&) override { return nullptr; }

    bool startEvents() override {
        ClearWindowEvents();
        return true;
    }
    void stopEvents() override { ClearWindowEvents(); }
    // Events come through the client's message loop, not a descriptor.
    int eventDescriptor() const override { return -1; }
    std::vector<DeviceEvent> takeEvents() override { return TakeWindowEvents(); }
};

}  // namespace

}  // namespace windows

std::shared_ptr<HidBus> MakeSystemBus() { return std::make_shared<windows::WindowsHidBus>(); }

}  // namespace qzdev::platform
