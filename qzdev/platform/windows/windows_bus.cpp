// The Windows backend: HID interfaces through SetupAPI and hid.dll, device
// events through the notification window (notify_window.h).
#include <memory>

#include "platform/hid_bus.h"
#include "platform/windows/hid_handle.h"
#include "platform/windows/hid_interfaces.h"
#include "platform/windows/notify_window.h"

namespace qzdev::platform {

namespace windows {

namespace {

// Present interfaces through SetupDi (hid_interfaces.h), handles through
// CreateFileA and hid.dll (hid_handle.h). Removals are learnt from the window
// and from reads that fail as gone, so a rescan request needs nothing.
class WindowsHidBus final : public HidBus {
public:
    std::unique_ptr<InterfaceSet> presentInterfaces() override { return PresentHidInterfaces(); }
    std::unique_ptr<HidHandle> open(const std::string& path) override {
        return OpenHidInterface(path, HandleMode::Overlapped);
    }
    std::unique_ptr<HidHandle> openForWriting(const std::string& path) override {
        return OpenHidInterface(path, HandleMode::Plain);
    }

    // The window made by StartEventDelivery() learns of the system's HID
    // interfaces while events are watched.
    bool startEvents() override {
        ClearWindowEvents();
        return WatchSystemHidInterfaces();
    }
    void stopEvents() override {
        StopWatchingSystemHidInterfaces();
        ClearWindowEvents();
    }
    // Events come through the client's message loop, not a descriptor.
    int eventDescriptor() const override { return -1; }
    std::vector<DeviceEvent> takeEvents() override { return TakeWindowEvents(); }
};

}  // namespace

}  // namespace windows

std::shared_ptr<HidBus> MakeSystemBus() { return std::make_shared<windows::WindowsHidBus>(); }

}  // namespace qzdev::platform
