#include "platform/windows/notify_window.h"

#include <windows.h>
#include <dbt.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/debug_log.h"
#include "platform/event_delivery.h"
#include "platform/windows/hid_api.h"

namespace qzdev::platform {

namespace windows {

namespace {

// A device broadcast posted by PostDeviceBroadcast: lParam owns a record
// allocated with malloc, which the procedure passes on as WM_DEVICECHANGE
// (sent to itself, so the record outlives the handling) and then frees.
constexpr UINT kPostedBroadcast = WM_APP + 0x51;

// The longest interface path a unit holds, plus one: a longer name is handed
// on at this length, which the library refuses as too long, never cut into
// another unit's path.
constexpr size_t kPathBuffer = 260;

struct WindowState {
    HINSTANCE instance = nullptr;
    ATOM atom = 0;
    HWND window = nullptr;
    HDEVNOTIFY registration = nullptr;
    EventsPendingHandler eventsPending = nullptr;
};

// Controlling thread only, but for the window handle that other threads
// post to.
WindowState g_state;
std::atomic<HWND> g_postTarget{nullptr};

std::mutex g_eventsMutex;
std::vector<DeviceEvent> g_events;
uint64_t g_eventsReceived = 0;

void Queue(DeviceEvent event) {
    std::lock_guard lock(g_eventsMutex);
    g_events.push_back(std::move(event));
    ++g_eventsReceived;
}

// The interface path of a broadcast record of `size` bytes, read no further
// than the record and the path buffer reach. Some systems hand an 8-bit
// window the record with the 16-bit name ("\\?\..." as UTF-16: a zero byte
// after the first character); interface paths are ASCII, so such a name is
// read as the low bytes of its characters.
std::string NameOf(const DEV_BROADCAST_DEVICEINTERFACE_A& record, size_t size) {
    const size_t offset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
    if (size <= offset) return {};
    const size_t room = std::min(size - offset, kPathBuffer);
    const char* name = record.dbcc_name;
    const bool wide = room >= 4 && name[0] != 0 && name[1] == 0;
    if (!wide) return std::string(name, strnlen(name, room));
    std::string path;
    for (size_t i = 0; i + 1 < room && (name[i] != 0 || name[i + 1] != 0); i += 2) path.push_back(name[i]);
    return path;
}

void OnDeviceChange(WPARAM event, LPARAM data) {
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) return;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (header == nullptr || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) return;
    const auto& record = *reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(header);
    std::string path = NameOf(record, header->dbch_size);
    if (path.empty()) return;
    Queue(DeviceEvent{event == DBT_DEVICEARRIVAL ? DeviceEvent::Kind::Arrival : DeviceEvent::Kind::Removal,
                      std::move(path)});
    if (g_state.eventsPending) g_state.eventsPending();
}

LRESULT CALLBACK NotifyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DEVICECHANGE: OnDeviceChange(wParam, lParam); return TRUE;
    case kPostedBroadcast: {
        SendMessageA(window, WM_DEVICECHANGE, wParam, lParam);
        std::free(reinterpret_cast<void*>(lParam));
        return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Posted broadcasts that the window will no longer dispatch.
void FreePostedBroadcasts(HWND window) {
    MSG message;
    while (PeekMessageA(&message, window, kPostedBroadcast, kPostedBroadcast, PM_REMOVE)) {
        std::free(reinterpret_cast<void*>(message.lParam));
    }
}

void DestroyNotifyWindow() {
    g_postTarget.store(nullptr);
    StopWatchingSystemHidInterfaces();
    if (g_state.window != nullptr) {
        FreePostedBroadcasts(g_state.window);
        DestroyWindow(g_state.window);
        g_state.window = nullptr;
    }
    if (g_state.atom != 0) {
        UnregisterClassA(MAKEINTATOM(g_state.atom), g_state.instance);
        g_state.atom = 0;
    }
    g_state.eventsPending = nullptr;
    g_state.instance = nullptr;
}

bool CreateNotifyWindow(HINSTANCE instance) {
    g_state.instance = instance;
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = NotifyWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kNotifyWindowClass;
    g_state.atom = RegisterClassExA(&windowClass);
    if (g_state.atom == 0) {
        DebugLog("notification window: RegisterClassExA failed, error %lu", GetLastError());
        return false;
    }
    g_state.window = CreateWindowExA(0, kNotifyWindowClass, kNotifyWindowTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (g_state.window == nullptr) {
        DebugLog("notification window: CreateWindowExA failed, error %lu", GetLastError());
        return false;
    }
    g_postTarget.store(g_state.window);
    return true;
}

}  // namespace

bool WatchSystemHidInterfaces() {
    if (g_state.window == nullptr) return false;
    if (g_state.registration != nullptr) return true;
    DEV_BROADCAST_DEVICEINTERFACE_A filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    HidD_GetHidGuid(&filter.dbcc_classguid);
    g_state.registration = RegisterDeviceNotificationA(g_state.window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (g_state.registration == nullptr) {
        DebugLog("notification window: RegisterDeviceNotificationA failed, error %lu", GetLastError());
        return false;
    }
    return true;
}

void StopWatchingSystemHidInterfaces() {
    if (g_state.registration == nullptr) return;
    UnregisterDeviceNotification(g_state.registration);
    g_state.registration = nullptr;
}

bool WatchingSystemHidInterfaces() { return g_state.registration != nullptr; }

std::vector<DeviceEvent> TakeWindowEvents() {
    std::lock_guard lock(g_eventsMutex);
    std::vector<DeviceEvent> events;
    events.swap(g_events);
    return events;
}

void ClearWindowEvents() { (void)TakeWindowEvents(); }

uint64_t WindowEventsReceived() {
    std::lock_guard lock(g_eventsMutex);
    return g_eventsReceived;
}

bool PostDeviceBroadcast(DeviceEvent::Kind kind, const std::string& path) {
    const HWND window = g_postTarget.load();
    if (window == nullptr) return false;
    const size_t size = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) + path.size() + 1;
    auto* record = static_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(
        std::calloc(1, std::max(size, sizeof(DEV_BROADCAST_DEVICEINTERFACE_A))));
    if (record == nullptr) return false;
    record->dbcc_size = static_cast<DWORD>(size);
    record->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    HidD_GetHidGuid(&record->dbcc_classguid);
    std::memcpy(record->dbcc_name, path.c_str(), path.size() + 1);
    const WPARAM event = kind == DeviceEvent::Kind::Arrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
    if (!PostMessageA(window, kPostedBroadcast, event, reinterpret_cast<LPARAM>(record))) {
        std::free(record);
        return false;
    }
    return true;
}

}  // namespace windows

bool StartEventDelivery(void* instanceHandle, EventsPendingHandler eventsPending) {
    windows::DestroyNotifyWindow();
    windows::ClearWindowEvents();
    if (!windows::CreateNotifyWindow(static_cast<HINSTANCE>(instanceHandle))) {
        windows::DestroyNotifyWindow();
        return false;
    }
    windows::g_state.eventsPending = eventsPending;
    return true;
}

void StopEventDelivery() {
    windows::DestroyNotifyWindow();
    windows::ClearWindowEvents();
}

}  // namespace qzdev::platform
