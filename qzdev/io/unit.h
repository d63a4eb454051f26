// A unit: the driver object of one attached HID interface, and the I/O
// machinery every driver shares — the unit handle, a read thread that hands
// each input report to the driver's decoder, and a write thread that sends
// the queued output reports with the driver's output step.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hid_device_info.h"
#include "io/output_steps.h"
#include "io/report_queue.h"
#include "platform/wake_event.h"
#include "qzdev.h"
#include "unit_ptr.h"

namespace qzdev {

inline constexpr size_t kMaxDevicePathLength = 259;
inline constexpr size_t kMaxSerialNumberLength = 64;
inline constexpr int kUnplacedSlotIndex = -99;
// Characters of the serial number string that the drivers that read one keep.
inline constexpr size_t kSerialStringMaxCharacters = 32;

// When a unit opens its device: Hid-family units as soon as they are made,
// Slim-family units (the small devices) only once the registry has placed
// them, and they start at once then.
enum class UnitFamily { Hid, Slim };

// What the shared machinery needs to know of a device type's driver.
struct DriverTraits {
    int typeCode = 0;
    UnitFamily family = UnitFamily::Hid;
    OutputStep outputStep = OutputStep::None;  // None: read thread only
    std::chrono::milliseconds readPause{0};    // pause after every read pass
    size_t inputLayoutLength = 0;              // bytes the decoder reads, report ID included
};

class Unit {
public:
    Unit(const DriverTraits& traits, std::string_view devicePath);
    virtual ~Unit();
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    const DriverTraits& traits() const { return traits_; }
    int typeCode() const { return traits_.typeCode; }
    UnitFamily family() const { return traits_.family; }
    const std::string& devicePath() const { return devicePath_; }
    const std::string& serialNumber() const { return serialNumber_; }
    const HidDeviceInfo* hid() const { return hid_.get(); }
    bool identified() const { return identified_; }

    // Written only by the registry, on the controlling thread; read anywhere.
    int slotIndex() const { return slotIndex_.load(std::memory_order_acquire); }
    void setSlotIndex(int index) { slotIndex_.store(index, std::memory_order_release); }
    bool connected() const { return connected_.load(std::memory_order_acquire) != 0; }
    void setConnected(bool on) { connected_.store(on ? 1 : 0, std::memory_order_release); }

    // Opens the device on `bus`, identifies it and makes the driver's
    // open-time reads. The unit keeps to that bus: Start opens its handles
    // there, and `bus` must outlive the unit. Hid family: right after
    // construction; Slim family: after placement, and it then starts the
    // unit too.
    void Open(platform::HidBus& bus);
    // Stops the unit and releases its HID record and queue. Before destruction.
    void Close();

    // Opens the unit handle afresh and starts the threads (stopping running
    // ones first). False when a thread cannot be had: what began is undone,
    // and the unit is left stopped; false too on a unit never opened.
    // Controlling thread.
    bool Start();
    // Ends the threads (the write thread sends what is queued first) and
    // closes the unit handle. Safe on a stopped unit. Controlling thread.
    bool Stop();
    bool running() const { return readThread_.joinable(); }
    bool stopRequested() const { return stop_.load(); }

    // Fills a caller's record; see QZDEV_GetDeviceInfo. Any thread.
    int GetInfo(DeviceInfo* info) const;

    // Copies the report (byte 0 the report ID) into the queue for the write
    // thread. 0 when queued; nonzero when refused: the queue is full, or the
    // report is longer than any report the device takes. Any thread.
    int QueueReport(const std::vector<uint8_t>& report);
    size_t queuedReports() const { return queue_.Count(); }
    // Input reports decoded so far (the decoder has returned).
    uint64_t reportsParsed() const { return reportsParsed_.load(std::memory_order_acquire); }

protected:
    // The common open steps: path, HID record, identification. Returns the
    // identified flag. Controlling thread.
    bool OpenDevice();
    // Driver reads made at open through the unit handle (feature reports,
    // serial number), whenever the handle is open. Controlling thread.
    virtual void ReadAtOpen() {}
    // Called on the read thread each time it starts (every Start), before its
    // first read. The registry places a unit before it starts it, so the
    // slot index is the real one here.
    virtual void OnReadThreadStart() {}
    // Decodes one input report. `report` is the whole read buffer (at least
    // the driver's layout long, zero beyond what was read); `length` is the
    // number of bytes read. Runs on the read thread.
    virtual void ParseReport(std::span<const uint8_t> report, size_t length) = 0;

    // Hands a record of this unit's type to the input callback, with the
    // unit's type code and index. Read thread (or Start, for a record kept
    // from open).
    void DispatchRecord(const void* record) const;

    platform::HidHandle* unitHandle() const { return hid_ ? hid_->handle.get() : nullptr; }
    void setSerialNumber(std::string_view text);
    // Reads the serial number string through the unit handle and stores it:
    // the text up to its first zero character, at most `maxCharacters`.
    // False, with the serial number left as it was, when the read fails.
    bool ReadSerialNumber(size_t maxCharacters = kSerialStringMaxCharacters);
    // Reads feature report `reportId` into a buffer of `length` bytes through
    // the unit handle. Empty when the read fails or the device answers with
    // another report ID.
    std::vector<uint8_t> ReadFeature(uint8_t reportId, size_t length) const;

private:
    void ReadThread();   // runs on the read thread
    void WriteThread();  // runs on the write thread
    void WaitWhileGone();

    const DriverTraits& traits_;
    platform::HidBus* bus_ = nullptr;  // set by Open
    std::string devicePath_;
    std::string serialNumber_;
    std::atomic<int> slotIndex_{kUnplacedSlotIndex};
    std::atomic<int> connected_{0};
    std::unique_ptr<HidDeviceInfo> hid_;
    bool identified_ = false;

    GuardedReportQueue queue_;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> reportsParsed_{0};
    // Lives as long as the unit, as does the queue's wake signal, so that a
    // signal from another thread (a report queued from an input callback)
    // never reaches a closed object.
    platform::WakeEvent readWake_;
    std::thread readThread_;
    std::thread writeThread_;
};

}  // namespace qzdev
