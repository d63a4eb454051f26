// A driver of the internal unit interface for testing the shared I/O
// machinery: it keeps every report it is handed and dispatches its bytes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "io/unit.h"

namespace qzdev::test {

class RecordingDriver final : public Unit {
public:
    RecordingDriver(const DriverTraits& traits, std::string_view path) : Unit(traits, path) {}

    // Waits (up to a generous deadline, so a fault fails instead of hanging)
    // until `count` reports were parsed.
    bool WaitForReports(size_t count);
    std::vector<std::vector<uint8_t>> reports() const;
    std::vector<size_t> lengths() const;

protected:
    void ParseReport(std::span<const uint8_t> report, size_t length) override;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<uint8_t>> reports_;
    std::vector<size_t> lengths_;
};

// Makes a recording driver and opens it on a path of `bus`, which must
// outlive it.
UnitPtr MakeRecordingDriver(platform::HidBus& bus, const DriverTraits& traits, const std::string& path);

}  // namespace qzdev::test
