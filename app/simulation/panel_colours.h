// The colours of a virtual panel's displays and LEDs, for every view: lit
// segments and LEDs are as bright as the panel's brightness level makes
// them; unlit ones keep one faint colour, as on the panel's glass.
#pragma once

namespace zephalchk {

struct Rgb {
    int red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

// The share of full intensity at which a lit segment or LED glows: 0.3 at
// level 0 (the lowest level still shows the digits), 1 at level 15. A
// level below 0 (none sent yet) is the panel's own level, the brightest;
// only the low four bits of a higher level count, as on the panel.
double LitShare(int brightness);

Rgb SegmentRgb(bool lit, int brightness);
Rgb LedRgb(bool lit, int brightness);

}  // namespace zephalchk
