// The calls the test makes on each autopilot panel (type 12), the same in
// the reference run and through the kernel, and the report bytes that two
// of the output calls must produce whatever else changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qzdev::vmtest {

inline constexpr uint32_t kZephalLedMask = 0x12345678;
inline constexpr int kZephalBrightness = 9;
// Report 15, the mask most significant byte first; report 14, the level.
inline const std::vector<uint8_t> kZephalLedReport{0x0F, 0x12, 0x34, 0x56, 0x78};
inline const std::vector<uint8_t> kZephalBrightnessReport{0x0E, 0x09};
// Version from which the panel takes its outputs as 8-byte output reports.
inline constexpr uint16_t kZephalOutputReportVersion = 0x0200;
inline constexpr size_t kZephalOutputReportLength = 8;

struct OutputCall {
    std::string name;
    int result = -1;
};

// Makes every output call once on the panel at `index`; their results.
std::vector<OutputCall> DriveZephalOutputs(int index);

// The panel's stored input as text ("crsL=0 ... switches=0x00000005"), read
// (and its step counts cleared) with QZDEV_ZephalGetInputs; the result code
// when that fails.
std::string ReadZephalInputs(int index);

}  // namespace qzdev::vmtest
