// Drivers of the small devices of device types 17 (KORVIN), 11 (MAROS II)
// and 18 (TELUN), the SlimHidUnit family. Each reads its unit's state once
// when it is opened, prints every input report as a raw-report line on
// standard output, decodes it (small_device_decode.h), keeps the last
// state and hands the record to the input callback.
#pragma once

#include <string_view>

#include "drivers/last_input.h"
#include "drivers/small_device_decode.h"
#include "drivers/unit_families.h"

namespace qzdev::drivers {

// The feature report each member reads when it is opened.
inline constexpr uint8_t kKorvinStateReportId = 2;
inline constexpr size_t kKorvinStateReportLength = 2;
inline constexpr uint8_t kMarosStateReportId = 4;  // as long as the unit's feature reports
inline constexpr uint8_t kTelunStateReportId = 4;
inline constexpr size_t kTelunStateReportLength = 6;

// What every member shares: the raw-report line, written whole.
class SmallDevice : public SlimHidUnit {
protected:
    SmallDevice(const DriverTraits& traits, std::string_view devicePath, std::string_view traceName)
        : SlimHidUnit(traits, devicePath), traceName_(traceName) {}

    // Prints the raw-report line of `length` bytes read. Runs on the read thread.
    void TraceRawReport(std::span<const uint8_t> report, size_t length) const;

private:
    std::string_view traceName_;
};

// A KORVIN unit's last state: the switch byte as received and its three
// positions.
struct KorvinState {
    uint8_t rawState = 0;
    KorvinInputState positions{};
};

class KorvinDevice final : public SmallDevice {
public:
    static constexpr DriverTraits kTraits{17, UnitFamily::Slim, OutputStep::FeatureSend,
                                          std::chrono::milliseconds(0), kKorvinLayoutLength};
    explicit KorvinDevice(std::string_view devicePath) : SmallDevice(kTraits, devicePath, "QZ-KORVIN") {}

    KorvinState stored() const { return stored_.Get(); }

protected:
    // The initial-state read, before the unit starts; prints the switch
    // byte it got. Controlling thread.
    void ReadAtOpen() override;
    // Traces, decodes, stores and dispatches one report. Runs on the read thread.
    void ParseReport(std::span<const uint8_t> report, size_t length) override;

private:
    LastInput<KorvinState> stored_;
};

class MarosDevice final : public SmallDevice {
public:
    static constexpr DriverTraits kTraits{11, UnitFamily::Slim, OutputStep::FeatureSend,
                                          std::chrono::milliseconds(0), kMarosLayoutLength};
    explicit MarosDevice(std::string_view devicePath) : SmallDevice(kTraits, devicePath, "QZ-MAROS II") {}

    MarosInputState stored() const { return stored_.Get(); }

protected:
    void ReadAtOpen() override;  // controlling thread
    void ParseReport(std::span<const uint8_t> report, size_t length) override;  // read thread

private:
    LastInput<MarosInputState> stored_;
};

class TelunDevice final : public SmallDevice {
public:
    static constexpr DriverTraits kTraits{18, UnitFamily::Slim, OutputStep::FeatureSend,
                                          std::chrono::milliseconds(0), kTelunLayoutLength};
    explicit TelunDevice(std::string_view devicePath) : SmallDevice(kTraits, devicePath, "QZ-TELUN") {}

    TelunInputState stored() const { return stored_.Get(); }

protected:
    void ReadAtOpen() override;  // controlling thread
    void ParseReport(std::span<const uint8_t> report, size_t length) override;  // read thread

private:
    LastInput<TelunInputState> stored_;
};

}  // namespace qzdev::drivers
