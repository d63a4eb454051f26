#include "knob_steps.h"

#include <algorithm>

namespace zephalchk {

std::vector<int> ReportSteps(int steps) {
    std::vector<int> reports;
    while (steps != 0) {
        const int part = std::clamp(steps, kMinReportSteps, kMaxReportSteps);
        reports.push_back(part);
        steps -= part;
    }
    return reports;
}

int WheelSteps::Take(int angleDelta) {
    // The sum goes back to 0 when the direction turns, so a wheel turned
    // back does not first undo a partial notch of the other way.
    if ((angleDelta > 0 && remainder_ < 0) || (angleDelta < 0 && remainder_ > 0)) remainder_ = 0;
    remainder_ += angleDelta;
    const int steps = remainder_ / kAnglePerStep;  // towards zero
    remainder_ -= steps * kAnglePerStep;
    return steps;
}

}  // namespace zephalchk
