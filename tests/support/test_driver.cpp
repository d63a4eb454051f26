/*
 * Each report is dispatched first and then stored under a mutex, and a condition variable is
 * signalled, so that a test thread can wait for a count and copy out what came.
 */
#include "support/test_driver.h"

#include "input_dispatch.h"

namespace qzdev::test {

bool RecordingDriver::WaitForReports(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return reports_.size() >= count; });
}

std::vector<std::vector<uint8_t>> RecordingDriver::reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

std::vector<size_t> RecordingDriver::lengths() const {
    std::lock_guard lock(mutex_);
    return lengths_;
}

void RecordingDriver::ParseReport(std::span<const uint8_t> report, size_t length) {
    // Dispatched outside the lock and before recording: once WaitForReports sees a report counted,
    // its dispatch has already returned.
    DispatchInput(typeCode(), static_cast<uint16_t>(slotIndex()), report.data());
    {
        std::lock_guard lock(mutex_);
        reports_.emplace_back(report.begin(), report.end());
        lengths_.push_back(length);
    }
    changed_.notify_all();
}

UnitPtr MakeRecordingDriver(platform::HidBus& bus, const DriverTraits& traits, const std::string& path) {
    UnitPtr unit(new RecordingDriver(traits, path));
    unit->Open(bus);
    return unit;
}

}  // namespace qzdev::test
