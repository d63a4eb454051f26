// Arbitrary text as a recording file. A file that is read must keep the
// reader's promises: every device has its descriptor, every report is 1 to
// 4096 bytes and their times never go backwards; a file that is refused
// returns no device and says where it is at fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/sim/recording.h"

namespace {

using qzdev::fuzz::ContractBroken;
using qzdev::platform::sim::RecordedDevice;

// Longest report a recording may hold (the hidraw limit the reader applies).
constexpr size_t kMaxReportBytes = 4096;

void CheckDevices(const std::vector<RecordedDevice>& devices, int lines) {
    if (devices.empty()) ContractBroken();
    for (const RecordedDevice& device : devices) {
        double last = 0;
        for (const auto& report : device.reports) {
            if (report.bytes.empty() || report.bytes.size() > kMaxReportBytes) ContractBroken();
            if (report.seconds < last || report.line < 1 || report.line > lines) ContractBroken();
            last = report.seconds;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int lines = 1;
    for (char c : text) lines += c == '\n';

    std::vector<RecordedDevice> devices(1);  // must be emptied on failure
    qzdev::platform::sim::RecordingError error;
    if (qzdev::platform::sim::ParseRecording(text, "fuzz.hid", devices, error)) {
        CheckDevices(devices, lines);
        return 0;
    }
    if (!devices.empty() || error.reason.empty() || error.line < 0 || error.line > lines) {
        ContractBroken();
    }
    (void)error.message();
    return 0;
}
