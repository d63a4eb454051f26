#include "platform/windows/hid_handle.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/debug_log.h"
#include "platform/windows/hid_api.h"
#include "platform/windows/hid_capabilities.h"
#include "platform/windows/overlapped_read.h"

namespace qzdev::platform::windows {

namespace {

// The longest serial number string a USB string descriptor holds, in
// characters, and its terminator.
constexpr size_t kSerialChars = 127;

class WindowsHidHandle final : public HidHandle {
public:
    WindowsHidHandle(HANDLE handle, HandleMode mode) : handle_(handle), mode_(mode) {
        if (mode_ == HandleMode::Overlapped) writeDone_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    ~WindowsHidHandle() override {
        CloseHandle(handle_);
        if (writeDone_ != nullptr) CloseHandle(writeDone_);
    }
    WindowsHidHandle(const WindowsHidHandle&) = delete;
    WindowsHidHandle& operator=(const WindowsHidHandle&) = delete;

    bool attributes(DeviceAttributes& out) override {
        HIDD_ATTRIBUTES attributes{};
        attributes.Size = sizeof attributes;
        if (!HidD_GetAttributes(handle_, &attributes)) return failWithLastError();
        out = DeviceAttributes{attributes.VendorID, attributes.ProductID, attributes.VersionNumber};
        return true;
    }

    bool capabilities(HidCapabilityRecord& out, std::string& problem) override {
        uint32_t error = 0;
        return ReadCapabilityRecord(handle_, out, error, problem) || fail(error);
    }

    // The low byte of each character up to the first whose low byte is 0,
    // as the 8-bit text of every other backend.
    bool serialNumber(std::string& out) override {
        wchar_t text[kSerialChars + 1] = {};
        if (!HidD_GetSerialNumberString(handle_, text, kSerialChars * sizeof(wchar_t))) return failWithLastError();
        out.clear();
        for (size_t i = 0; i < kSerialChars; ++i) {
            const char low = static_cast<char>(text[i] & 0xFF);
            if (low == 0) break;
            out.push_back(low);
        }
        return true;
    }

    ReadResult readInput(std::span<uint8_t> buffer, WakeEvent& wake) override {
        if (mode_ != HandleMode::Overlapped) {
            std::fill(buffer.begin(), buffer.end(), uint8_t{0});
            fail(ERROR_INVALID_FUNCTION);
            return {ReadStatus::Failed, 0};
        }
        const ReadResult result = reader_.read(handle_, buffer, wake);
        if (result.status == ReadStatus::Failed || result.status == ReadStatus::Gone) fail(reader_.lastError());
        return result;
    }

    bool getFeature(std::span<uint8_t> buffer) override {
        if (buffer.empty()) return fail(ERROR_INVALID_PARAMETER);
        return HidD_GetFeature(handle_, buffer.data(), static_cast<ULONG>(buffer.size())) || failWithLastError();
    }

    bool setFeature(std::span<const uint8_t> report) override {
        if (report.empty()) return fail(ERROR_INVALID_PARAMETER);
        // The call only reads the report; its prototype is not const.
        return HidD_SetFeature(handle_, const_cast<uint8_t*>(report.data()), static_cast<ULONG>(report.size())) ||
               failWithLastError();
    }

    // A HID write sends the whole report or fails, so success is the report
    // sent whatever count comes with it: wine counts an output report
    // without its report ID byte, and a resend on that count gave the device
    // the same report many times.
    bool writeOutput(std::span<const uint8_t> report) override {
        if (report.empty()) return fail(ERROR_INVALID_PARAMETER);
        const DWORD length = static_cast<DWORD>(report.size());
        DWORD written = 0;
        if (mode_ == HandleMode::Plain) {
            if (!WriteFile(handle_, report.data(), length, &written, nullptr)) return failWithLastError();
        } else {
            if (writeDone_ == nullptr) return fail(ERROR_NOT_ENOUGH_MEMORY);
            std::lock_guard lock(writeMutex_);  // one OVERLAPPED record and event
            OVERLAPPED overlapped{};
            overlapped.hEvent = writeDone_;
            ResetEvent(writeDone_);
            if (!WriteFile(handle_, report.data(), length, nullptr, &overlapped) && GetLastError() != ERROR_IO_PENDING)
                return failWithLastError();
            if (!GetOverlappedResult(handle_, &overlapped, &written, TRUE)) return failWithLastError();
        }
        if (written != length) DebugLog("WriteFile of %lu bytes reported %lu written", length, written);
        return true;
    }

    uint32_t lastError() const override { return lastError_.load(std::memory_order_relaxed); }

private:
    bool fail(uint32_t code) {
        lastError_.store(code, std::memory_order_relaxed);
        return false;
    }
    bool failWithLastError() { return fail(GetLastError()); }

    const HANDLE handle_;
    const HandleMode mode_;
    HANDLE writeDone_ = nullptr;
    std::mutex writeMutex_;
    OverlappedReader reader_;
    std::atomic<uint32_t> lastError_{0};
};

}  // namespace

std::unique_ptr<HidHandle> OpenHidInterface(const std::string& path, HandleMode mode) {
    const DWORD flags = mode == HandleMode::Overlapped ? FILE_FLAG_OVERLAPPED : 0;
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DebugLog("%s: CreateFileA failed, error %lu", path.c_str(), GetLastError());
        return nullptr;
    }
    return std::make_unique<WindowsHidHandle>(handle, mode);
}

}  // namespace qzdev::platform::windows
