// Drivers of the read-only units of device types 9 and 14: a read thread and
// no write thread, no serial number.
#pragma once

#include <optional>

#include "drivers/read_only_decode.h"
#include "drivers/record_unit.h"

namespace qzdev::drivers {

// Every input report notifies. The read thread pauses 50 ms after each report.
class Type09Device final : public RecordUnit<Type09InputState, DecodeType09Input> {
public:
    static constexpr DriverTraits kTraits{9, UnitFamily::Hid, OutputStep::None, std::chrono::milliseconds(50),
                                          kType09LayoutLength};
    explicit Type09Device(std::string_view devicePath) : RecordUnit(kTraits, devicePath) {}
};

// Reads its initial state at open; notifies only for reports that show a
// selector position, and keeps its record across reports, Stop and Start.
class Type14Device final : public HidUnit {
public:
    static constexpr DriverTraits kTraits{14, UnitFamily::Hid, OutputStep::None, std::chrono::milliseconds(0),
                                          kType14LayoutLength};
    explicit Type14Device(std::string_view devicePath) : HidUnit(kTraits, devicePath) {}

protected:
    // Reads and decodes the initial-state report. Controlling thread.
    void ReadAtOpen() override;
    // Hands on the initial state that open left pending. Read thread.
    void OnReadThreadStart() override;
    // Decodes one input report; notifies when it shows a selector position.
    // Read thread.
    void ParseReport(std::span<const uint8_t> report, size_t length) override;

private:
    void Dispatch(Type14InputState record) const;

    // Written by the decoder only: in ReadAtOpen before the first Start, then
    // on the read thread (each Start begins after the last read thread ended).
    Type14InputState state_{};
    std::optional<Type14InputState> pendingInitialState_;
};

}  // namespace qzdev::drivers
