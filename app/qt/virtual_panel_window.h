// The simulate mode's window: one virtual autopilot panel per simulated
// panel, showing what the panel was sent (six displays, the LEDs, the
// brightness level) and sending input reports from its knobs and switches.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

#include "simulated_panels.h"

class QLabel;
class QAbstractButton;

namespace zephalchk {

class SevenSegmentDisplay;
class LedRow;

class VirtualPanelWindow : public QWidget {
    Q_OBJECT

public:
    explicit VirtualPanelWindow(SimulatedPanels& panels, QWidget* parent = nullptr);
    ~VirtualPanelWindow() override;

    // GUI thread: shows what every panel was sent so far.
    void Refresh();

private:
    struct PanelView {
        SimulatedPanels::Panel panel;
        std::array<SevenSegmentDisplay*, 6> displays{};
        LedRow* leds = nullptr;
        QLabel* brightness = nullptr;
        std::vector<QAbstractButton*> switches;
        QAbstractButton* plugged = nullptr;
        uint32_t switchWord = 0;
    };

    QWidget* MakePanel(size_t index);
    void SendSteps(PanelView& view, int knob, int steps);
    void SendSwitches(PanelView& view);

    SimulatedPanels& panels_;
    std::vector<PanelView> views_;
};

}  // namespace zephalchk
