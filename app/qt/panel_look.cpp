/*
 * Turns the RGB values from SegmentRgb and LedRgb into opaque Qt colours, passing lit state and
 * brightness through.
 */
#include "panel_look.h"

namespace zephalchk {

namespace {
QColor ToQColor(const Rgb& rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }
}  // namespace

QColor SegmentColour(bool lit, int brightness) { return ToQColor(SegmentRgb(lit, brightness)); }

QColor LedColour(bool lit, int brightness) { return ToQColor(LedRgb(lit, brightness)); }

}  // namespace zephalchk
