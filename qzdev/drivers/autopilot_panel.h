// The driver of the autopilot panel (device type 12): open-time reads, the
// decoder of its input reports with the stored input state that callers
// read and clear, and the output reports of its displays, LEDs and
// brightness. The byte layouts live in zephal_input.h and zephal_reports.h.
#pragma once

#include <mutex>
#include <string_view>

#include "drivers/unit_families.h"
#include "drivers/zephal_input.h"
#include "drivers/zephal_reports.h"

namespace qzdev::drivers {

// The panel's serial number is kept to at most 32 characters.
inline constexpr size_t kZephalMaxSerialLength = 32;

class ZephalDevice final : public HidUnit {
public:
    static constexpr DriverTraits kTraits{12, UnitFamily::Hid, OutputStep::VersionDependentSend,
                                          std::chrono::milliseconds(0), kZephalLayoutLength};
    explicit ZephalDevice(std::string_view devicePath) : HidUnit(kTraits, devicePath) {}

    // Copies the stored step counts into the given locations, clearing each
    // one copied, and the switch word (not cleared). Null locations are
    // skipped. 0, or QZDEV_ERR_NOT_CONNECTED (nothing copied or cleared).
    // Any thread; excludes the decoder by the panel's input lock.
    int ReadInputs(int16_t* crsL, int16_t* spd, int16_t* hdg, int16_t* alt, int16_t* vs,
                   int16_t* crsR, uint32_t* switches);

    // Output: each builds one report and queues it. 0 queued; 2 no memory;
    // 3 not connected (nothing built); 4 the queue refused it. Brightness
    // answers 0 instead of 3. Any thread, the input callback included.
    int SetDisplayText(ZephalDisplay display, const char* text);
    int SetDisplaySegments(ZephalDisplay display, const uint8_t* segments);
    int SetLEDs(uint32_t mask);
    int SetBrightness(int level);

protected:
    // Reads the initial-state report and the serial number. Controlling thread.
    void ReadAtOpen() override;
    // Decodes, stores and dispatches one input report. Runs on the read thread.
    void ParseReport(std::span<const uint8_t> report, size_t length) override;

private:
    void Store(const ZephalInputState& state);
    template <class Build>
    int BuildAndQueue(Build build);

    // Guards stored_; held only while values are copied, never across a
    // callback, so that the callback may read the inputs of its own panel.
    std::mutex inputLock_;
    ZephalInputState stored_{};
};

}  // namespace qzdev::drivers
