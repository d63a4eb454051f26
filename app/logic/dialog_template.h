// The dialog templates of the panel check: every control of the main dialog
// and the About dialog with its id, kind, caption and place in dialog units,
// in template order, which is also the tab order. A toolkit view builds its
// widgets from these.
#pragma once

#include <span>

#include "dialog_view.h"

namespace zephalchk {

enum class ControlKind {
    GroupBox,
    PushButton,
    DefaultPushButton,
    CheckBox,     // automatic check box
    RadioButton,  // automatic radio button
    Edit,         // border, horizontal auto-scroll
    SliderHorizontal,
    SliderVertical,  // its minimum at the top
    CenteredText,
    Icon,  // the application icon
};

// x, y, width, height in dialog units (a quarter of the font's average
// character width, an eighth of its height).
struct DialogUnits {
    int x = 0, y = 0, width = 0, height = 0;
};

struct ControlTemplate {
    int id;  // kNoId for group boxes and fixed texts
    ControlKind kind;
    const char* caption;  // "&" marks a mnemonic, "&&" shows one "&"
    DialogUnits place;
    bool ticksBothSides = false;  // sliders
};

struct DialogTemplate {
    const char* caption;
    int width, height;  // client area, dialog units
    const char* fontName;
    int fontPoints;
    std::span<const ControlTemplate> controls;
    // The program's main window, with a task-bar button of its own; else a
    // box owned by the window that opens it.
    bool mainWindow = false;
};

// Whether the keyboard's Tab reaches a control of this kind (edit boxes,
// buttons of every kind, sliders); texts, group boxes and icons it skips.
bool IsTabStop(ControlKind kind);
// The id of the first control in template order that Tab reaches, which
// has the keyboard focus when the dialog opens; kNoId when there is none.
int FirstTabStop(const DialogTemplate& dialog);

const DialogTemplate& MainDialogTemplate();
const DialogTemplate& AboutDialogTemplate();

// The pixels of 4 x 8 dialog units: the template font's average letter
// width and height (MS Sans Serif 8 pt at 96 dpi: 6 x 13).
struct BaseUnits {
    int x = 6, y = 13;
};

// Dialog units to pixels, rounded to the nearest pixel.
constexpr int HorizontalPixels(int dialogUnits, BaseUnits base = {}) { return (dialogUnits * base.x + 2) / 4; }
constexpr int VerticalPixels(int dialogUnits, BaseUnits base = {}) { return (dialogUnits * base.y + 4) / 8; }

// A control's place in client pixels as the dialog manager makes it: its
// origin and its size each converted on their own.
constexpr PixelRect PixelsOf(const DialogUnits& place, BaseUnits base = {}) {
    const int left = HorizontalPixels(place.x, base);
    const int top = VerticalPixels(place.y, base);
    return {left, top, left + HorizontalPixels(place.width, base), top + VerticalPixels(place.height, base)};
}

}  // namespace zephalchk
