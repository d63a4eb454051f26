// The knob turns of a virtual panel as the panel reports them: a signed
// 4-bit step count per knob and input report.
#pragma once

#include <vector>

namespace zephalchk {

// What one input report carries for one knob.
inline constexpr int kMinReportSteps = -8;
inline constexpr int kMaxReportSteps = 7;

// The step counts of the successive input reports that carry a turn of
// `steps` detents, each within what one report carries; none for 0.
std::vector<int> ReportSteps(int steps);

// Mouse wheel turns in Qt's angle units (120 for one notch of 15 degrees)
// become whole detents; what is left of a partial notch (a fine-grained
// wheel or touchpad) counts towards the next one.
class WheelSteps {
public:
    static constexpr int kAnglePerStep = 120;
    // The detents of one wheel event, up positive.
    int Take(int angleDelta);

private:
    int remainder_ = 0;
};

}  // namespace zephalchk
