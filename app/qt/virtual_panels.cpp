#include "virtual_panels.h"

#include <QGuiApplication>
#include <QScreen>

#include "window_placement.h"

namespace zephalchk {

VirtualPanels::VirtualPanels(SimulatedPanels& panels, QObject* parent) : QObject(parent), panels_(panels) {
    int number = 0;
    for (const SimulatedPanels::Panel& panel : panels.panels())
        windows_.push_back(std::make_unique<VirtualPanelWindow>(panels, panel, ++number));
    // Runs on a sending thread (or where a panel was pulled): the windows
    // refresh on the GUI thread, once for however many reports came.
    panels_.Watch([this] {
        QMetaObject::invokeMethod(
            this, [this] { Refresh(); }, Qt::QueuedConnection);
    });
}

VirtualPanels::~VirtualPanels() { panels_.Watch(nullptr); }

namespace {

// A window's outer size. Before a window is shown its frame is not known:
// room is left for a title bar and a thin border.
WindowSize OuterSize(QWidget& window) {
    constexpr int kBorder = 4;
    constexpr int kTitleBar = 30;
    window.adjustSize();
    const QSize frame = window.frameGeometry().size();
    const QSize inner = window.size();
    if (frame != inner) return {frame.width(), frame.height()};
    return {inner.width() + 2 * kBorder, inner.height() + kTitleBar + kBorder};
}

}  // namespace

void VirtualPanels::ShowBeside(QWidget& dialog) {
    const QScreen* screen = dialog.screen() != nullptr ? dialog.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    std::vector<WindowSize> sizes;
    for (const auto& window : windows_) sizes.push_back(OuterSize(*window));
    const WindowPlacement placement =
        PlaceBesideDialog({area.x(), area.y(), area.width(), area.height()}, OuterSize(dialog), sizes);
    // A window's position is that of its frame.
    dialog.move(placement.dialog.x, placement.dialog.y);
    for (size_t i = 0; i < windows_.size(); ++i) {
        windows_[i]->move(placement.panels[i].x, placement.panels[i].y);
        windows_[i]->show();
    }
}

void VirtualPanels::Refresh() {
    for (const auto& window : windows_) window->Refresh();
}

}  // namespace zephalchk
