/*
 * Lists the HID interfaces that are present and tells whether a given path is among them.
 * PresentHidInterfaces asks SetupAPI for a new set and wraps it in an object that owns it; member
 * finds the entry at an index, then reads its path. IsPresentHidInterface walks such a set from
 * index 0, comparing paths.
 */
#include "platform/windows/hid_interfaces.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/windows/hid_api.h"
#include "text.h"

#include <setupapi.h>

namespace qzdev::platform::windows {

namespace {

// A detail record larger than this is no interface path.
constexpr DWORD kMaxDetailBytes = 64 * 1024;

class SetupDiInterfaceSet final : public InterfaceSet {
public:
    SetupDiInterfaceSet(HDEVINFO set, const GUID& hidClass) : set_(set), hidClass_(hidClass) {}
    ~SetupDiInterfaceSet() override { SetupDiDestroyDeviceInfoList(set_); }
    SetupDiInterfaceSet(const SetupDiInterfaceSet&) = delete;
    SetupDiInterfaceSet& operator=(const SetupDiInterfaceSet&) = delete;

    MemberStatus member(size_t index, std::string& path) override {
        // SetupAPI takes a 32-bit index: without this check 4294967296 would be cast to 0 and give
        // the first member again.
        if (index > std::numeric_limits<DWORD>::max()) return MemberStatus::NoMoreItems;
        SP_DEVICE_INTERFACE_DATA entry{};
        entry.cbSize = sizeof entry;
        if (!SetupDiEnumDeviceInterfaces(set_, nullptr, &hidClass_, static_cast<DWORD>(index), &entry))
            return GetLastError() == ERROR_NO_MORE_ITEMS ? MemberStatus::NoMoreItems : MemberStatus::Error;

        DWORD required = 0;
        // Without a buffer this call fails but reports the size needed, so its result is not
        // looked at. If no size comes back, `required` stays 0 and the check below returns
        // DetailFailed.
        SetupDiGetDeviceInterfaceDetailA(set_, &entry, nullptr, 0, &required, nullptr);
        constexpr DWORD kPathAt = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
        if (required <= kPathAt || required > kMaxDetailBytes) return MemberStatus::DetailFailed;
        // Storage aligned for the record, as long as the system asked for.
        std::vector<uint64_t> storage((required + sizeof(uint64_t) - 1) / sizeof(uint64_t));
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
        // The size of the fixed record, not of the allocation: SetupAPI fails the call on any
        // other value.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        if (!SetupDiGetDeviceInterfaceDetailA(set_, &entry, detail, required, nullptr, nullptr))
            return MemberStatus::DetailFailed;
        // The bound is what the record holds after the path's offset, so the scan stays inside
        // `storage`.
        path.assign(detail->DevicePath, strnlen(detail->DevicePath, required - kPathAt));
        return MemberStatus::Ok;
    }

private:
    const HDEVINFO set_;
    const GUID hidClass_;
};

}  // namespace

std::unique_ptr<InterfaceSet> PresentHidInterfaces() {
    GUID hidClass;
    HidD_GetHidGuid(&hidClass);
    // With DIGCF_DEVICEINTERFACE the GUID is taken as an interface class, not a setup class.
    HDEVINFO set = SetupDiGetClassDevsA(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<SetupDiInterfaceSet>(set, hidClass);
}

bool IsPresentHidInterface(const std::string& path) {
    const std::unique_ptr<InterfaceSet> set = PresentHidInterfaces();
    if (!set) return true;  // unknown: let the open itself say
    std::string present;
    for (size_t index = 0;; ++index) {
        switch (set->member(index, present)) {
        case MemberStatus::Ok:
            if (text::EqualIgnoringAsciiCase(present, path)) return true;
            break;
        case MemberStatus::NoMoreItems: return false;
        case MemberStatus::Error:
        case MemberStatus::DetailFailed: break;
        }
    }
}

}  // namespace qzdev::platform::windows
