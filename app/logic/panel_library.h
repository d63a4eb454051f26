// The library calls the panel check makes, behind one small interface so
// that a test can stand in for any of them (a failing QZDEV_Init, a counted
// input callback). QzdevPanelLibrary forwards each to the QZDEV function of
// the same name.
#pragma once

#include <cstdint>

#include "qzdev.h"

namespace zephalchk {

// Displays 1 to 6: COURSE left, IAS/MACH, HEADING, ALTITUDE, VERT SPEED,
// COURSE right.
inline constexpr int kDisplayCount = 6;

class PanelLibrary {
public:
    virtual ~PanelLibrary() = default;

    virtual int Init(void* instanceHandle) = 0;
    virtual int Close() = 0;
    virtual int GetDeviceInfo(int deviceType, int unitIndex, DeviceInfo* info) = 0;
    virtual int SetInputCallback(QZDEV_InputCallback callback) = 0;
    virtual int SetDeviceChangeCallback(QZDEV_DeviceChangeCallback callback) = 0;
    virtual int EventDescriptor() = 0;
    virtual int HandleEvents() = 0;

    virtual int ZephalGetCount() = 0;
    virtual int ZephalGetInputs(int unitIndex, int16_t* crsL, int16_t* spd, int16_t* hdg, int16_t* alt, int16_t* vs,
                                int16_t* crsR, uint32_t* switches) = 0;
    virtual int ZephalSetLEDs(int unitIndex, uint32_t mask) = 0;
    virtual int ZephalSetBrightness(int unitIndex, int level) = 0;
    // The text and segment functions of display 1 to 6.
    virtual int ZephalSetText(int display, int unitIndex, const char* text) = 0;
    virtual int ZephalSetSegs(int display, int unitIndex, const uint8_t* segments) = 0;
};

class QzdevPanelLibrary : public PanelLibrary {
public:
    int Init(void* instanceHandle) override;
    int Close() override;
    int GetDeviceInfo(int deviceType, int unitIndex, DeviceInfo* info) override;
    int SetInputCallback(QZDEV_InputCallback callback) override;
    int SetDeviceChangeCallback(QZDEV_DeviceChangeCallback callback) override;
    int EventDescriptor() override;
    int HandleEvents() override;

    int ZephalGetCount() override;
    int ZephalGetInputs(int unitIndex, int16_t* crsL, int16_t* spd, int16_t* hdg, int16_t* alt, int16_t* vs,
                        int16_t* crsR, uint32_t* switches) override;
    int ZephalSetLEDs(int unitIndex, uint32_t mask) override;
    int ZephalSetBrightness(int unitIndex, int level) override;
    int ZephalSetText(int display, int unitIndex, const char* text) override;
    int ZephalSetSegs(int display, int unitIndex, const uint8_t* segments) override;
};

}  // namespace zephalchk
