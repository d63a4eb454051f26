#include "platform/sim/recording_timeline.h"

#include <algorithm>
#include <tuple>

namespace qzdev::platform::sim {

std::vector<PlayStep> PlayOrder(const std::vector<RecordedDevice>& devices, const std::vector<size_t>& fileOf) {
    struct Keyed {
        PlayStep step;
        size_t file;
        int line;
    };
    std::vector<Keyed> keyed;
    size_t count = 0;
    for (const RecordedDevice& device : devices) count += device.reports.size() + device.plugs.size();
    keyed.reserve(count);
    for (size_t d = 0; d < devices.size(); ++d) {
        const size_t file = d < fileOf.size() ? fileOf[d] : 0;
        for (const TimedReport& report : devices[d].reports)
            keyed.push_back({{PlayStep::Kind::Report, report.seconds, d, &report.bytes}, file, report.line});
        for (const TimedPlug& plug : devices[d].plugs) {
            const auto kind = plug.kind == TimedPlug::Kind::Plug ? PlayStep::Kind::Plug : PlayStep::Kind::Unplug;
            keyed.push_back({{kind, plug.seconds, d, nullptr}, file, plug.line});
        }
    }
    const auto earlier = [](const Keyed& a, const Keyed& b) {
        return std::tie(a.step.seconds, a.file, a.line) < std::tie(b.step.seconds, b.file, b.line);
    };
    // One device without pulls or plugs is in order already.
    if (!std::is_sorted(keyed.begin(), keyed.end(), earlier)) std::stable_sort(keyed.begin(), keyed.end(), earlier);
    std::vector<PlayStep> steps;
    steps.reserve(keyed.size());
    for (const Keyed& k : keyed) steps.push_back(k.step);
    return steps;
}

}  // namespace qzdev::platform::sim
