// The virtual panel windows of the simulate mode, one top-level window per
// simulated autopilot panel, kept up to date with what the panels are sent.
#pragma once

#include <QObject>
#include <QWidget>

#include <memory>
#include <vector>

#include "simulated_panels.h"
#include "virtual_panel_window.h"

namespace zephalchk {

class VirtualPanels : public QObject {
    Q_OBJECT

public:
    explicit VirtualPanels(SimulatedPanels& panels, QObject* parent = nullptr);
    // Stops the panels' notifications first: none reaches a window after.
    ~VirtualPanels() override;

    // Shows the windows beside `dialog`, in order, within the dialog's
    // screen, and moves the dialog to make room (before it is shown, so it
    // opens there).
    void ShowBeside(QWidget& dialog);
    const std::vector<std::unique_ptr<VirtualPanelWindow>>& windows() const { return windows_; }

    // GUI thread: every window shows what its panel was sent so far.
    void Refresh();

private:
    SimulatedPanels& panels_;
    std::vector<std::unique_ptr<VirtualPanelWindow>> windows_;
};

}  // namespace zephalchk
