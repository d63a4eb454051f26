/*
 * Turns the panel's packed reports into six step counts and a switch word, and builds and queues
 * the reports that drive its displays, LEDs and brightness. Input flows from ReadAtOpen or
 * ParseReport through a shared decoder into `stored_`, which ReadInputs copies out and partly
 * clears. Output runs the other way: each setter checks the connection, then hands a report
 * builder to BuildAndQueue. The read thread and callers of ReadInputs meet only in `stored_`, so
 * its access goes through Set and Update.
 */
#include "drivers/zephal_panel.h"

#include <algorithm>
#include <new>
#include <string>

#include "drivers/report_bytes.h"
#include "drivers/zephal_segments.h"

namespace qzdev::drivers {

namespace {

struct NibblePosition {
    size_t byte;
    Nibble half;
};

// Where each step count sits, in record field order. The two reports pack
// the same six signed 4-bit fields into bytes 1 to 3 in different orders;
// both carry the switch word in bytes 4 to 7, most significant byte first.
struct ZephalLayout {
    std::array<NibblePosition, kZephalStepCount> steps;
    size_t switchesFirstByte;
};

// With bytes 1 to 3 holding 12 34 56 (hex), the counts in record order are 1, 3, 2, 5, 4, 6.
constexpr ZephalLayout kInputReportLayout{{{
                                              {1, Nibble::High},  // COURSE left
                                              {2, Nibble::High},  // IAS/MACH
                                              {1, Nibble::Low},   // HEADING
                                              {3, Nibble::High},  // ALTITUDE
                                              {2, Nibble::Low},   // VERT SPEED
                                              {3, Nibble::Low},   // COURSE right
                                          }},
                                          4};

// Here the nibbles already stand in record order: the bytes 12 34 56 (hex) give 1, 2, 3, 4, 5, 6.
constexpr ZephalLayout kInitialStateLayout{{{
                                               {1, Nibble::High},
                                               {1, Nibble::Low},
                                               {2, Nibble::High},
                                               {2, Nibble::Low},
                                               {3, Nibble::High},
                                               {3, Nibble::Low},
                                           }},
                                           4};

ZephalInputState Decode(Report report, const ZephalLayout& layout) {
    ZephalSteps steps{};
    for (size_t i = 0; i < kZephalStepCount; ++i)
        steps[i] = SignedNibbleAt(report, layout.steps[i].byte, layout.steps[i].half);
    return MakeZephalInputState(steps, BigEndian32At(report, layout.switchesFirstByte));
}

}  // namespace

ZephalSteps StepsOf(const ZephalInputState& state) {
    return {state.crsLDelta, state.spdDelta, state.hdgDelta, state.altDelta, state.vsDelta, state.crsRDelta};
}

// Inverse of StepsOf. The index order here, in StepsOf, in both layout tables and in the targets
// of ReadInputs must agree, or counts land in another knob's field.
ZephalInputState MakeZephalInputState(const ZephalSteps& steps, uint32_t switches) {
    ZephalInputState state;
    state.crsLDelta = steps[0];
    state.spdDelta = steps[1];
    state.hdgDelta = steps[2];
    state.altDelta = steps[3];
    state.vsDelta = steps[4];
    state.crsRDelta = steps[5];
    state.switches = switches;
    return state;
}

ZephalInputState DecodeZephalInput(Report report) { return Decode(report, kInputReportLayout); }

ZephalInputState DecodeZephalInitialState(Report report) { return Decode(report, kInitialStateLayout); }

// IAS/MACH, for example, gives six bytes: ID 5, then five segment bytes. The segments are copied,
// so the caller's array is no longer needed after the return.
std::vector<uint8_t> MakeDisplayReport(ZephalDisplay display, const uint8_t* segments) {
    const ZephalDisplayReport& layout = DisplayReportOf(display);
    std::vector<uint8_t> report(1 + layout.segmentCount, 0);
    report[0] = layout.reportId;
    if (segments != nullptr) std::copy_n(segments, layout.segmentCount, report.begin() + 1);
    return report;
}

std::vector<uint8_t> MakeLedReport(uint32_t mask) {
    std::vector<uint8_t> report(5, 0);
    report[0] = kZephalLedReportId;
    PutBigEndian32(report, 1, mask);
    return report;
}

// The level wraps rather than saturates: 15 stays 15, 16 becomes 0 and -1 becomes 15.
std::vector<uint8_t> MakeBrightnessReport(int level) {
    return {kZephalBrightnessReportId, static_cast<uint8_t>(level & 0x0F)};
}

ZephalDevice::ZephalDevice(std::string_view devicePath) : Unit(kZephalDevice.traits, devicePath) {}

void ZephalDevice::ReadAtOpen() {
    // A failed read, or a reply with another report ID, leaves the values 0.
    const std::vector<uint8_t> state = ReadFeature(kZephalInitialStateReportId, kZephalInitialStateLength);
    if (!state.empty()) stored_.Set(DecodeZephalInitialState(state));
    ReadSerialNumber(kZephalMaxSerialLength);
}

void ZephalDevice::ParseReport(Report report, size_t) {
    // The buffer reads as zero beyond what the panel sent.
    const ZephalInputState state = DecodeZephalInput(report);
    // Stored before the dispatch, so a callback that calls ReadInputs finds this report. The new
    // counts replace the old ones and are not added to them. The callback gets the local record,
    // which a concurrent ReadInputs cannot clear.
    stored_.Set(state);
    DispatchRecord(&state);
}

int ZephalDevice::ReadInputs(int16_t* crsL, int16_t* spd, int16_t* hdg, int16_t* alt, int16_t* vs, int16_t* crsR,
                             uint32_t* switches) {
    if (!connected()) return QZDEV_ERR_NOT_CONNECTED;
    int16_t* const targets[kZephalStepCount] = {crsL, spd, hdg, alt, vs, crsR};
    // Copying and clearing happen in one update, so no report can be stored between them and lose
    // its counts. If only `hdg` is given and 3 is stored, the caller gets 3, the stored heading
    // becomes 0 and the other five counts stay.
    stored_.Update([&](ZephalInputState& state) {
        ZephalSteps steps = StepsOf(state);
        for (size_t i = 0; i < kZephalStepCount; ++i) {
            if (targets[i] == nullptr) continue;
            *targets[i] = steps[i];
            steps[i] = 0;
        }
        if (switches != nullptr) *switches = state.switches;
        state = MakeZephalInputState(steps, state.switches);
    });
    return QZDEV_OK;
}

template <class Build>
int ZephalDevice::BuildAndQueue(Build build) {
    std::vector<uint8_t> report;
    try {
        // Only the allocation is guarded, turning an exception into a return code. Any nonzero
        // result from the queue is reported as a full queue.
        report = build();
    } catch (const std::bad_alloc&) {
        return QZDEV_ERR_NO_MEMORY;
    }
    return QueueReport(std::move(report)) == 0 ? QZDEV_OK : QZDEV_ERR_QUEUE_FULL;
}

int ZephalDevice::SetDisplayText(ZephalDisplay display, const char* text) {
    // Sized for the longest display, so kZephalMaxSegments must not fall below any segmentCount in
    // kZephalDisplays.
    uint8_t segments[kZephalMaxSegments];
    EncodeSegments(text, segments, DisplayReportOf(display).segmentCount);
    return SetDisplaySegments(display, segments);
}

int ZephalDevice::SetDisplaySegments(ZephalDisplay display, const uint8_t* segments) {
    if (!connected()) return QZDEV_ERR_NOT_CONNECTED;
    return BuildAndQueue([&] { return MakeDisplayReport(display, segments); });
}

int ZephalDevice::SetLEDs(uint32_t mask) {
    if (!connected()) return QZDEV_ERR_NOT_CONNECTED;
    return BuildAndQueue([&] { return MakeLedReport(mask); });
}

int ZephalDevice::SetBrightness(int level) {
    // Unlike the other outputs, brightness answers 0 for a removed panel
    // (and queues nothing).
    if (!connected()) return QZDEV_OK;
    return BuildAndQueue([&] { return MakeBrightnessReport(level); });
}

}  // namespace qzdev::drivers
