/*
 * Merges the reports, pulls and plugs of several recorded devices into one list to play from.
 * Steps are gathered device by device, reports before plugs, and sorted only when that order is
 * not already right.
 */
#include "platform/sim/recording_timeline.h"

#include <algorithm>
#include <tuple>

namespace qzdev::platform::sim {

std::vector<PlayStep> PlayOrder(const std::vector<RecordedDevice>& devices, const std::vector<size_t>& fileOf) {
    std::vector<PlayStep> steps;
    size_t count = 0;
    for (const RecordedDevice& device : devices) count += device.reports.size() + device.plugs.size();
    steps.reserve(count);
    for (size_t d = 0; d < devices.size(); ++d) {
        for (const TimedReport& report : devices[d].reports)
            steps.push_back({PlayStep::Kind::Report, report.line, report.seconds, d, &report.bytes});
        for (const TimedPlug& plug : devices[d].plugs) {
            const auto kind = plug.kind == TimedPlug::Kind::Plug ? PlayStep::Kind::Plug : PlayStep::Kind::Unplug;
            steps.push_back({kind, plug.line, plug.seconds, d, nullptr});
        }
    }
    const auto fileOfDevice = [&](size_t d) { return d < fileOf.size() ? fileOf[d] : size_t{0}; };
    const auto earlier = [&](const PlayStep& a, const PlayStep& b) {
        return std::make_tuple(a.seconds, fileOfDevice(a.device), a.line) <
               std::make_tuple(b.seconds, fileOfDevice(b.device), b.line);
    };
    // One device without pulls or plugs is in order already.
    if (!std::is_sorted(steps.begin(), steps.end(), earlier)) std::stable_sort(steps.begin(), steps.end(), earlier);
    return steps;
}

}  // namespace qzdev::platform::sim
