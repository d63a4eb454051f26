/*
 * Computes window rectangles in three steps: Columns splits the panels by height alone,
 * PlaceBesideDialog measures the group and chooses its top left corner, and a last pass gives each
 * panel a place. Each rectangle goes through Within, which pulls it back into the work area.
 */
#include "window_placement.h"

#include <algorithm>

namespace zephalchk {

namespace {

// Offset between the panels stacked at the right edge when no column fits.
constexpr int kCascadeStep = 24;

// The height includes the gaps between panels, the width is that of the widest, and panels holds
// indices into the caller's list.
struct Column {
    int width = 0;
    int height = 0;
    std::vector<size_t> panels;
};

// Panels top to bottom, a new column when the next one would reach below
// the work area.
std::vector<Column> Columns(const std::vector<WindowSize>& panels, int areaHeight) {
    // In an area 1000 high, panels of 400 each fill a column to 400, then 808; a third would reach
    // 1216 and starts a new column.
    std::vector<Column> columns;
    for (size_t p = 0; p < panels.size(); ++p) {
        const WindowSize size = panels[p];
        if (columns.empty() ||
            (!columns.back().panels.empty() && columns.back().height + kWindowGap + size.height > areaHeight))
            columns.emplace_back();
        Column& column = columns.back();
        if (!column.panels.empty()) column.height += kWindowGap;
        column.height += size.height;
        column.width = std::max(column.width, size.width);
        column.panels.push_back(p);
    }
    return columns;
}

// The upper limit is applied first and the area's own corner last, so the corner wins for an
// oversized window: 1000 wide in an area of 800 from x 0 gives min(x, -200), then 0.
ScreenRect Within(const ScreenRect& area, int x, int y, WindowSize size) {
    x = std::max(area.x, std::min(x, area.right() - size.width));
    y = std::max(area.y, std::min(y, area.bottom() - size.height));
    return {x, y, size.width, size.height};
}

}  // namespace

WindowPlacement PlaceBesideDialog(const ScreenRect& workArea, WindowSize dialog,
                                  const std::vector<WindowSize>& panels) {
    const std::vector<Column> columns = Columns(panels, workArea.height);
    int groupWidth = dialog.width;
    int groupHeight = dialog.height;
    for (const Column& column : columns) {
        groupWidth += kWindowGap + column.width;
        groupHeight = std::max(groupHeight, column.height);
    }
    // A dialog 400 wide and one column of 300 make 708; in an area of 1000 the group starts at 146
    // and the column at 554.
    const bool allFit = groupWidth <= workArea.width;
    const int left = allFit ? workArea.x + (workArea.width - groupWidth) / 2 : workArea.x;
    const int top = workArea.y + std::max(0, (workArea.height - groupHeight) / 2);

    WindowPlacement placement;
    placement.dialog = Within(workArea, left, top, dialog);
    placement.panels.resize(panels.size());
    int x = placement.dialog.right() + kWindowGap;
    int cascaded = 0;
    bool room = true;  // once a column does not fit, the later ones are stacked too
    for (const Column& column : columns) {
        const bool fits = room && x + column.width <= workArea.right();
        room = fits;
        int y = top;
        for (const size_t p : column.panels) {
            const WindowSize size = panels[p];
            if (fits) {
                placement.panels[p] = Within(workArea, x, y, size);
                y += size.height + kWindowGap;
            } else {
                // The count runs on across columns, so the second stacked panel sits 24 pixels
                // further down than the first.
                placement.panels[p] = Within(workArea, workArea.right() - size.width - cascaded * kCascadeStep,
                                             workArea.y + cascaded * kCascadeStep, size);
                ++cascaded;
            }
        }
        if (fits) x += column.width + kWindowGap;
    }
    return placement;
}

}  // namespace zephalchk
