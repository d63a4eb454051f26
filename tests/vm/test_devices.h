// The devices the test makes: one per device of every model recording, each
// both a uhid device for the kernel and a simulated device for the
// reference run, with the type, unit index and path the library must give it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/recording.h"
#include "product_table.h"
#include "uhid_device.h"

namespace qzdev::vmtest {

// Input reports of a recording that the test plays: fewer than a hidraw
// reader's queue holds, so none is dropped before the library reads it.
inline constexpr size_t kMaxPlayedReports = 32;

struct TestDevice {
    std::string label;  // "file.rec" or "file.rec#D" for a file of several devices
    platform::sim::RecordedDevice recorded;
    const ProductRow* row = nullptr;
    int index = 0;       // the unit index the library must give it
    std::string serial;  // as the kernel keeps it (HID_UNIQ, at most 63 bytes)
    std::unique_ptr<UhidDevice> uhid;

    int type() const { return row->typeCode; }
    std::vector<std::vector<uint8_t>> playedReports() const;
    // The device's model for the simulated bus, with the version given (the
    // version the platform reports) and the kernel's serial.
    platform::sim::SimDeviceModel simModel(uint16_t version) const;
    // The path the Linux backend must report (upper-cased, as the library
    // keeps paths), for the uhid device as it is now.
    std::string expectedPath() const;
};

// The path the Linux backend must report for a uhid device made from
// `params` whose HID_UNIQ is `serial`, upper-cased as the library keeps paths.
std::string ExpectedPath(const UhidDeviceParams& params, const std::string& serial);

// Reads every *.rec file of `dir` (in name order) into devices of the
// maker's types; a file that cannot be read or a device of no type is a
// failure (`errors`). Physical paths are made unique where recordings share one.
std::vector<TestDevice> LoadTestDevices(const std::string& dir, std::vector<std::string>& errors,
                                        std::vector<std::string>& notes);

}  // namespace qzdev::vmtest
