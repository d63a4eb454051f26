// Where the dialog and the virtual panel windows go on the screen: the
// panels beside the dialog, in order, top to bottom in columns to its
// right, and every window within the screen's work area. Pure arithmetic
// on outer window rectangles (frames included), shared by every view.
#pragma once

#include <vector>

namespace zephalchk {

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool operator==(const ScreenRect&) const = default;
};

struct WindowSize {
    int width = 0, height = 0;
};

struct WindowPlacement {
    ScreenRect dialog;
    std::vector<ScreenRect> panels;  // in the order given
};

// Space left between two windows.
inline constexpr int kWindowGap = 8;

// Places the dialog and the panel windows in `workArea`. When the dialog
// and all panel columns fit side by side, the whole group is centred;
// otherwise the dialog keeps to the left edge, as many columns as fit
// stand to its right, and the remaining panels are stacked, slightly
// offset, at the right edge. A window larger than the work area keeps its
// size with its top left corner in the work area.
WindowPlacement PlaceBesideDialog(const ScreenRect& workArea, WindowSize dialog, const std::vector<WindowSize>& panels);

}  // namespace zephalchk
