// Widgets made from a dialog template: one per control, placed at its
// pixel rectangle, with its id kept as the property "controlId" and in its
// object name ("control1040"; "static3" for the third control without id).
#pragma once

#include <QFont>
#include <QRect>
#include <QWidget>

#include <map>
#include <vector>

#include "dialog_template.h"

namespace zephalchk {

// The template's place in client pixels at 96 dpi; Qt scales them by the
// screen's device-pixel ratio like every other widget coordinate.
QRect PixelRectOf(const DialogUnits& place);
QSize ClientSizeOf(const DialogTemplate& dialog);

// The font that stands in for the template's 8-point MS Sans Serif: a sans
// serif face of the same height, no wider than it.
QFont TemplateFont();

struct TemplateWidgets {
    std::vector<QWidget*> inOrder;  // template order
    std::map<int, QWidget*> byId;   // controls with an id
};

// Creates the controls of `dialog` as children of `parent` and sets the tab
// order to the template order.
TemplateWidgets CreateTemplateWidgets(const DialogTemplate& dialog, QWidget* parent);

}  // namespace zephalchk
