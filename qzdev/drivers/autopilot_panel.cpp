/*
 * Moves panel data two ways around one stored state. Input decoded at open or by ParseReport goes
 * through Store into stored_, and ReadInputs copies it out, zeroing the step counts it hands over.
 * Output never touches that state: each setter checks the connection, then BuildAndQueue makes the
 * report and passes it to QueueReport.
 */
#include "drivers/autopilot_panel.h"

#include <new>
#include <string>

#include "drivers/driver_factories.h"
#include "drivers/zephal_segments.h"
#include "input_dispatch.h"

namespace qzdev::drivers {

void ZephalDevice::ReadAtOpen() {
    // Either read is skipped when its buffer cannot be had. A failed read,
    // or a reply with another report ID, leaves the values 0.
    try {
        const std::vector<uint8_t> state = ReadFeature(kZephalInitialStateReportId, kZephalInitialStateLength);
        if (!state.empty()) Store(DecodeZephalInitialState(state));
    } catch (const std::bad_alloc&) {
    }
    ReadSerialNumber(kZephalMaxSerialLength);
}

void ZephalDevice::Store(const ZephalInputState& state) {
    std::lock_guard lock(inputLock_);
    stored_ = state;
}

void ZephalDevice::ParseReport(std::span<const uint8_t> report, size_t) {
    // The buffer reads as zero beyond what the panel sent.
    const ZephalInputState state = DecodeZephalInput(report);
    // Stored before the dispatch, so a callback that calls ReadInputs finds this report's values.
    // Store has released the lock by then; the callback gets the local copy, which lives only
    // until ParseReport returns.
    Store(state);
    DispatchInput(kTraits.typeCode, static_cast<uint16_t>(slotIndex()), &state);
}

int ZephalDevice::ReadInputs(int16_t* crsL, int16_t* spd, int16_t* hdg, int16_t* alt, int16_t* vs,
                             int16_t* crsR, uint32_t* switches) {
    if (!connected()) return QZDEV_ERR_NOT_CONNECTED;
    // Must keep the order of ZephalSteps, as one index serves both. With only hdg given and 3
    // steps stored for it, the caller gets 3, that count becomes 0 and the other five stay for a
    // later read.
    int16_t* const targets[kZephalStepCount] = {crsL, spd, hdg, alt, vs, crsR};
    std::lock_guard lock(inputLock_);
    ZephalSteps steps = StepsOf(stored_);
    for (size_t i = 0; i < kZephalStepCount; ++i) {
        if (targets[i] == nullptr) continue;
        *targets[i] = steps[i];
        steps[i] = 0;
    }
    if (switches != nullptr) *switches = stored_.switches;
    stored_ = MakeZephalInputState(steps, stored_.switches);
    return QZDEV_OK;
}

template <class Build>
int ZephalDevice::BuildAndQueue(Build build) {
    std::vector<uint8_t> report;
    try {
        // Built inside the try, so that a failed allocation becomes a return code and does not
        // reach the caller as an exception.
        report = build();
    } catch (const std::bad_alloc&) {
        return QZDEV_ERR_NO_MEMORY;
    }
    return QueueReport(std::move(report)) == 0 ? QZDEV_OK : QZDEV_ERR_QUEUE_FULL;
}

int ZephalDevice::SetDisplayText(ZephalDisplay display, const char* text) {
    // Sized for the largest display; only the segmentCount cells of the chosen one are encoded.
    // The connection is checked afterwards, in SetDisplaySegments.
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

UnitPtr MakeZephalDevice(platform::HidBus& bus, std::string_view devicePath) { return MakeHidUnit<ZephalDevice>(bus, devicePath); }

}  // namespace qzdev::drivers
