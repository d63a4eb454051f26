// The Windows machinery around the HID calls, on the simulated bus: the
// hidden notification window and the WM_DEVICECHANGE messages that the
// client's message loop dispatches to it.
#include <windows.h>
#include <dbt.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid_bus.h"
#include "platform/program_loop.h"
#include "platform/windows/notify_window.h"
#include "product_table.h"
#include "support/sim_fixture.h"

namespace qzdev {
namespace {

using platform::sim::SimDeviceId;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint16_t kProduct = 100;  // a row of the product table
constexpr char kClass[] = "QZHIDDev Notify Window";
constexpr char kTitle[] = "DevNotify";

struct Change {
    int type;
    int index;
    int event;
    DWORD thread;
    bool operator==(const Change&) const = default;
};
void PrintTo(const Change& c, std::ostream* os) {
    *os << "(" << c.type << "," << c.index << "," << c.event << " on thread " << c.thread << ")";
}

std::vector<Change> g_changes;

int RecordChange(int type, uint16_t index, int event) {
    g_changes.push_back({type, index, event, GetCurrentThreadId()});
    return 0;
}

// A broadcast record as the system hands it over: the header, the class
// and the name, `dbch_size` covering them.
std::vector<std::byte> Broadcast(DWORD deviceType, const std::string& name) {
    const size_t size = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) + name.size() + 1;
    std::vector<std::byte> bytes(std::max(size, sizeof(DEV_BROADCAST_DEVICEINTERFACE_A)));
    auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(bytes.data());
    record->dbcc_size = static_cast<DWORD>(size);
    record->dbcc_devicetype = deviceType;
    std::memcpy(record->dbcc_name, name.c_str(), name.size() + 1);
    return bytes;
}

class NotifyWindowTest : public test::SimBusTest {
protected:
    void SetUp() override {
        SimBusTest::SetUp();
        g_changes.clear();
    }

    void Init(void* instance) {
        ASSERT_EQ(QZDEV_Init(instance), 0);
        ASSERT_EQ(QZDEV_SetDeviceChangeCallback(RecordChange), 1);
    }

    // The window of this thread (other test programs have theirs).
    static HWND Window() {
        HWND found = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM result) -> BOOL {
                char name[64] = {}, title[64] = {};
                GetClassNameA(window, name, sizeof name);
                GetWindowTextA(window, title, sizeof title);
                if (std::strcmp(name, kClass) != 0 || std::strcmp(title, kTitle) != 0) return TRUE;
                *reinterpret_cast<HWND*>(result) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    static Change Arrived(int type, int index) { return {type, index, QZDEV_EVENT_ARRIVED, GetCurrentThreadId()}; }
    static Change Removed(int type, int index) { return {type, index, QZDEV_EVENT_REMOVED, GetCurrentThreadId()}; }

    static int type() {
        for (const ProductRow& row : kProductTable) {
            if (row.productId == kProduct) return row.typeCode;
        }
        return 0;
    }
};

TEST_F(NotifyWindowTest, WindowLivesFromInitWithAnInstanceToClose) {
    Init(nullptr);
    EXPECT_EQ(Window(), nullptr);  // no instance handle: no hot-plug

    Init(GetModuleHandleA(nullptr));
    const HWND window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    EXPECT_STREQ(name, kClass);
    // Events come through the message loop, not a descriptor.
    EXPECT_EQ(QZDEV_GetEventDescriptor(), -1);

    // A second initialisation replaces the window; Close removes it and
    // its class.
    Init(GetModuleHandleA(nullptr));
    EXPECT_NE(Window(), nullptr);
    QZDEV_Close();
    EXPECT_EQ(Window(), nullptr);
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    EXPECT_FALSE(GetClassInfoExA(GetModuleHandleA(nullptr), kClass, &info));
}

// On the simulated bus the window hears only the bus's own plugs and pulls:
// a real device that comes or goes is none of a simulated program's business.
TEST_F(NotifyWindowTest, OnlyTheSystemsBusRegistersTheWindowForRealHidInterfaces) {
    using platform::windows::WatchingSystemHidInterfaces;
    Init(GetModuleHandleA(nullptr));
    ASSERT_NE(Window(), nullptr);
    EXPECT_FALSE(WatchingSystemHidInterfaces());

    platform::UseBus(platform::MakeSystemBus());
    Init(GetModuleHandleA(nullptr));
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(WatchingSystemHidInterfaces());
    QZDEV_Close();
    EXPECT_FALSE(WatchingSystemHidInterfaces());
}

TEST_F(NotifyWindowTest, PlugsAndPullsReachTheCallbackOnTheControllingThreadThroughTheMessageLoop) {
    const SimDeviceId unit = bus().addDevice(test::MakerDevice(kProduct));
    Init(GetModuleHandleA(nullptr));
    ASSERT_GE(bus().openHandles(unit), 1);

    bus().unplug(unit);
    // Until the loop dispatches, nothing happens, and QZDEV_HandleEvents has
    // nothing to do here.
    EXPECT_EQ(QZDEV_HandleEvents(), 0);
    EXPECT_THAT(g_changes, IsEmpty());
    EXPECT_EQ(platform::DeliverPendingEvents(), 1);
    EXPECT_THAT(g_changes, ElementsAre(Removed(type(), 0)));
    EXPECT_EQ(bus().openHandles(unit), 0);

    // Plugged from another thread: the message still reaches the window's
    // thread only.
    std::thread([&] { bus().plug(unit); }).join();
    EXPECT_EQ(platform::DeliverPendingEvents(), 1);
    EXPECT_THAT(g_changes, ElementsAre(Removed(type(), 0), Arrived(type(), 0)));
    EXPECT_GE(bus().openHandles(unit), 1);
}

TEST_F(NotifyWindowTest, WindowProcedureActsOnlyOnInterfaceArrivalsAndRemovals) {
    const SimDeviceId unit = bus().addDevice(test::MakerDevice(kProduct));
    Init(GetModuleHandleA(nullptr));
    const HWND window = Window();
    ASSERT_NE(window, nullptr);
    const std::string path = bus().pathOf(unit);

    struct Case {
        const char* what;
        WPARAM event;
        DWORD deviceType;
        std::string name;
    };
    const Case ignored[] = {
        {"another event", DBT_DEVICEQUERYREMOVE, DBT_DEVTYP_DEVICEINTERFACE, path},
        {"another device kind", DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_VOLUME, path},
        {"a path no unit owns", DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, "\\\\?\\HID#NOBODY"},
        {"a path longer than a unit's", DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE,
         path + std::string(300, 'X')},
    };
    diagnostics().Expect("ignoring a device event with a path of 260 characters");
    for (const Case& c : ignored) {
        std::vector<std::byte> record = Broadcast(c.deviceType, c.name);
        EXPECT_EQ(SendMessageA(window, WM_DEVICECHANGE, c.event, reinterpret_cast<LPARAM>(record.data())), TRUE)
            << c.what;
        EXPECT_THAT(g_changes, IsEmpty()) << c.what;
    }
    EXPECT_EQ(SendMessageA(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0), TRUE);

    // The system's own record for the unit's path, in lower case: removal
    // is found without regard to case.
    std::string lower = path;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::vector<std::byte> record = Broadcast(DBT_DEVTYP_DEVICEINTERFACE, lower);
    EXPECT_EQ(SendMessageA(window, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(record.data())),
              TRUE);
    EXPECT_THAT(g_changes, ElementsAre(Removed(type(), 0)));
}

}  // namespace
}  // namespace qzdev
