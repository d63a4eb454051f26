#include "panel_look.h"

#include <cmath>

namespace zephalchk {

namespace {

constexpr double kLowestShare = 0.3;
const QColor kSegmentFull(255, 38, 24);
const QColor kSegmentUnlit(44, 22, 20);
const QColor kLedFull(70, 240, 50);
const QColor kLedUnlit(20, 38, 20);

QColor Scaled(const QColor& full, double share) {
    const auto scale = [share](int component) { return static_cast<int>(std::lround(component * share)); };
    return QColor(scale(full.red()), scale(full.green()), scale(full.blue()));
}

}  // namespace

double LitShare(int brightness) {
    const int level = brightness < 0 ? 15 : (brightness & 0x0F);
    return kLowestShare + (1.0 - kLowestShare) * level / 15.0;
}

QColor SegmentColour(bool lit, int brightness) {
    return lit ? Scaled(kSegmentFull, LitShare(brightness)) : kSegmentUnlit;
}

QColor LedColour(bool lit, int brightness) { return lit ? Scaled(kLedFull, LitShare(brightness)) : kLedUnlit; }

}  // namespace zephalchk
