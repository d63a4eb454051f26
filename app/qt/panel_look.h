// The virtual panel's colours (panel_colours.h) as Qt colours.
#pragma once

#include <QColor>

#include "panel_colours.h"

namespace zephalchk {

QColor SegmentColour(bool lit, int brightness);
QColor LedColour(bool lit, int brightness);

}  // namespace zephalchk
