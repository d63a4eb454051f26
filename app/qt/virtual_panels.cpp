#include "virtual_panels.h"

namespace zephalchk {

VirtualPanels::VirtualPanels(SimulatedPanels& panels, QObject* parent) : QObject(parent), panels_(panels) {
    int number = 0;
    for (const SimulatedPanels::Panel& panel : panels.panels())
        windows_.push_back(std::make_unique<VirtualPanelWindow>(panels, panel, ++number));
    // Runs on a sending thread (or where a panel was pulled): the windows
    // refresh on the GUI thread, once for however many reports came.
    panels_.Watch([this] { QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection); });
}

VirtualPanels::~VirtualPanels() { panels_.Watch(nullptr); }

void VirtualPanels::Show() {
    for (const auto& window : windows_) window->show();
}

void VirtualPanels::Refresh() {
    for (const auto& window : windows_) window->Refresh();
}

}  // namespace zephalchk
