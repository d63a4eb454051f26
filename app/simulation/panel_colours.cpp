/*
 * Turns a brightness level into the colour of a lit segment or LED by scaling its full colour,
 * while unlit ones ignore the level.
 */
#include "panel_colours.h"

#include <cmath>

namespace zephalchk {

namespace {

constexpr double kLowestShare = 0.3;
constexpr Rgb kSegmentFull{255, 38, 24};
constexpr Rgb kSegmentUnlit{44, 22, 20};
constexpr Rgb kLedFull{70, 240, 50};
constexpr Rgb kLedUnlit{20, 38, 20};

Rgb Scaled(const Rgb& full, double share) {
    const auto scale = [share](int component) { return static_cast<int>(std::lround(component * share)); };
    return {scale(full.red), scale(full.green), scale(full.blue)};
}

}  // namespace

double LitShare(int brightness) {
    const int level = brightness < 0 ? 15 : (brightness & 0x0F);
    // Level 5 gives 0.3 + 0.7 * 5 / 15 = 0.533, so a lit segment is {136, 20, 13}. Level 16 masks
    // to 0 and gives 0.3.
    return kLowestShare + (1.0 - kLowestShare) * level / 15.0;
}

Rgb SegmentRgb(bool lit, int brightness) { return lit ? Scaled(kSegmentFull, LitShare(brightness)) : kSegmentUnlit; }

Rgb LedRgb(bool lit, int brightness) { return lit ? Scaled(kLedFull, LitShare(brightness)) : kLedUnlit; }

}  // namespace zephalchk
