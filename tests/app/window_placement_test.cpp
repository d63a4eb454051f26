// Where the dialog and the virtual panel windows open: beside each other, in
// order, inside the work area, whatever room the screen has.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "window_placement.h"

namespace zephalchk {
// GoogleTest finds this overload by argument-dependent lookup, so it sits in a named namespace
// with the rectangle type, not in the unnamed one; without it a failed comparison prints raw
// bytes.
void PrintTo(const ScreenRect& rect, std::ostream* out) {
    *out << "{" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << "}";
}
}  // namespace zephalchk

namespace zephalchk::test {
namespace {

struct PlacementCase {
    const char* what;
    ScreenRect area;
    std::vector<WindowSize> panels;
    ScreenRect dialog;
    // One rectangle for each entry of panels, in the same order, in the coordinates of area.
    std::vector<ScreenRect> expected;
};

constexpr WindowSize kDialog{568, 536};

TEST(WindowPlacementTest, PanelsStandBesideTheDialogInOrderInsideTheWorkArea) {
    // The windows stand 8 pixels apart. First case: 568 + 8 + 600 = 1176 wide, so the dialog
    // starts at (1920 - 1176) / 2 = 372; three panels take 3 * 250 + 2 * 8 = 766, so the top is
    // (1080 - 766) / 2 = 157. In the stacked case 1176 exceeds 1024: the first panel ends at the
    // right edge (1024 - 600 = 424) and the next goes 24 left and 24 down.
    const PlacementCase cases[] = {
        {"one column, the group centred",
         {0, 0, 1920, 1080},
         {{600, 250}, {600, 250}, {600, 250}},
         {372, 157, 568, 536},
         {{948, 157, 600, 250}, {948, 415, 600, 250}, {948, 673, 600, 250}}},
        {"a second column when the first is full",
         {0, 0, 1920, 1000},
         {{600, 300}, {600, 300}, {600, 300}, {600, 300}},
         {68, 42, 568, 536},
         {{644, 42, 600, 300}, {644, 350, 600, 300}, {644, 658, 600, 300}, {1252, 42, 600, 300}}},
        {"a task bar at the left and the top",
         {100, 40, 1820, 1040},
         {{600, 250}},
         {422, 292, 568, 536},
         {{998, 292, 600, 250}}},
        {"no room beside: stacked at the right edge, on screen",
         {0, 0, 1024, 768},
         {{600, 250}, {600, 250}},
         {0, 116, 568, 536},
         {{424, 0, 600, 250}, {400, 24, 600, 250}}},
        {"a dialog larger than the screen keeps its top left on it", {0, 0, 500, 400}, {}, {0, 0, 568, 536}, {}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowPlacement placement = PlaceBesideDialog(c.area, kDialog, c.panels);
        EXPECT_EQ(placement.dialog, c.dialog);
        EXPECT_EQ(placement.panels, c.expected);
    }
}

}  // namespace
}  // namespace zephalchk::test
