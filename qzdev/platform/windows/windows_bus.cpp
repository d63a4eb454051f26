// The Windows backend: HID interfaces through SetupAPI and hid.dll, device
// events through the notification window (notify_window.h).
#include <windows.h>

#include <memory>

#include "platform/hid_bus.h"
#include "platform/windows/hid_handle.h"
#include "platform/windows/hid_interfaces.h"
#include "platform/windows/notify_window.h"
#include "platform/windows/open_problem.h"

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

    // Windows has no device files: a name the user gives that opens as a
    // character device ("NUL", "\\.\COM1") and is no present interface is
    // a device, but not a HID one. Present interface paths are found by
    // the caller's own walk.
    NodeKind interfaceOfNode(const std::string& file, std::string& /*path*/) override {
        const HANDLE handle = CreateFileA(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                          0, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return NodeKind::NotANode;
        const bool device = GetFileType(handle) == FILE_TYPE_CHAR;
        CloseHandle(handle);
        if (!device || IsPresentHidInterface(file)) return NodeKind::NotANode;
        return NodeKind::NotHid;
    }
    OpenProblem openProblem(const std::string& path) override { return DiagnoseOpen(path); }
};

}  // namespace

}  // namespace windows

std::shared_ptr<HidBus> MakeSystemBus() { return std::make_shared<windows::WindowsHidBus>(); }

}  // namespace qzdev::platform
