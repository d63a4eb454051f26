// The driver of the autopilot panel, device type 12: open-time reads, the
// decoder of its input reports with the stored input state that callers
// read and clear, and the output reports of its displays, LEDs and
// brightness. The decoders and report builders are pure functions of the
// bytes, declared here for the tests and the fuzzer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "drivers/record_driver.h"
#include "qzdev.h"

namespace qzdev::drivers {

// ---- Input: the input report and the initial-state feature report read at open.

// The six step counts of a record, in its field order (COURSE left,
// IAS/MACH, HEADING, ALTITUDE, VERT SPEED, COURSE right).
inline constexpr size_t kZephalStepCount = 6;
using ZephalSteps = std::array<int16_t, kZephalStepCount>;

ZephalSteps StepsOf(const ZephalInputState& state);
ZephalInputState MakeZephalInputState(const ZephalSteps& steps, uint32_t switches);

// The feature report the panel answers at open with its current state.
inline constexpr uint8_t kZephalInitialStateReportId = 16;
inline constexpr size_t kZephalInitialStateLength = 8;
// Bytes of either report that are decoded, report ID byte included.
inline constexpr size_t kZephalLayoutLength = 8;

// Decode bytes 1 to 7 of a report (byte 0, the report ID, is not examined).
// A report shorter than 8 bytes decodes as if its missing bytes were 0;
// bytes from 8 on are ignored.
ZephalInputState DecodeZephalInput(Report report);
ZephalInputState DecodeZephalInitialState(Report report);

// ---- Output: one report per display, the LED report and the brightness
// report. Byte 0 is the report ID; lengths include it.

enum class ZephalDisplay { CrsL, Spd, Hdg, Alt, VS, CrsR };

struct ZephalDisplayReport {
    uint8_t reportId;
    uint8_t segmentCount;  // digits of the display; the report is one byte longer
};

// Indexed by ZephalDisplay.
inline constexpr std::array<ZephalDisplayReport, 6> kZephalDisplays{{
    {3, 3},   // COURSE left
    {5, 5},   // IAS/MACH
    {7, 5},   // HEADING
    {9, 5},   // ALTITUDE
    {11, 5},  // VERT SPEED
    {13, 3},  // COURSE right
}};
inline constexpr size_t kZephalMaxSegments = 5;

inline constexpr uint8_t kZephalBrightnessReportId = 14;
inline constexpr uint8_t kZephalLedReportId = 15;

constexpr const ZephalDisplayReport& DisplayReportOf(ZephalDisplay display) {
    return kZephalDisplays[static_cast<size_t>(display)];
}

// The display's report with the caller's segment bytes (as many as the
// display has digits), unchanged; null segments give a blank display.
// These allocate; they throw std::bad_alloc when memory runs out.
std::vector<uint8_t> MakeDisplayReport(ZephalDisplay display, const uint8_t* segments);
// Report 15: the LED mask, most significant byte first.
std::vector<uint8_t> MakeLedReport(uint32_t mask);
// Report 14: the four lowest bits of the level.
std::vector<uint8_t> MakeBrightnessReport(int level);

// ---- The driver.

// The panel's serial number is kept to at most 32 characters.
inline constexpr size_t kZephalMaxSerialLength = 32;

class ZephalDevice final : public Unit {
public:
    explicit ZephalDevice(std::string_view devicePath);

    // Copies the stored step counts into the given locations, clearing each
    // one copied, and the switch word (not cleared). Null locations are
    // skipped. 0, or QZDEV_ERR_NOT_CONNECTED (nothing copied or cleared).
    // Any thread; excludes the decoder by the panel's input lock.
    int ReadInputs(int16_t* crsL, int16_t* spd, int16_t* hdg, int16_t* alt, int16_t* vs, int16_t* crsR,
                   uint32_t* switches);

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
    void ParseReport(Report report, size_t length) override;

private:
    template <class Build>
    int BuildAndQueue(Build build);

    // Its lock is never held across a callback, so that the callback may
    // read the inputs of its own panel.
    StoredState<ZephalInputState> stored_;
};

inline constexpr RecordField kZephalFields[] = {
    {"crsLDelta", FieldType::Int16}, {"spdDelta", FieldType::Int16}, {"hdgDelta", FieldType::Int16},
    {"altDelta", FieldType::Int16},  {"vsDelta", FieldType::Int16},  {"crsRDelta", FieldType::Int16},
    {"switches", FieldType::UInt32},
};

inline constexpr DeviceDescription kZephalDevice{
    .traits = {12, UnitFamily::Hid, OutputStep::VersionDependentSend, std::chrono::milliseconds(0),
               kZephalLayoutLength},
    .driverName = "ZephalDevice",
    .record = RecordLayoutOf<ZephalInputState, kZephalFields>(),
    .decodeInput = DecodeInto<DecodeZephalInput>,
    .openRead = {kZephalInitialStateReportId, kZephalInitialStateLength},
    .makeUnit = MakeUnit<ZephalDevice>,
};

}  // namespace qzdev::drivers
