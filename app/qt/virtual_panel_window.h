// The simulate mode's window of one virtual autopilot panel: it shows what
// the panel was sent (six displays, the 32 LEDs, the brightness level) and
// sends the panel's input reports from its six knobs (buttons and mouse
// wheel) and 32 switches; its plug pulls the panel out and plugs it in
// again, which the library sees as the device going and coming.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

#include "simulated_panels.h"

class QLabel;
class QPushButton;

namespace zephalchk {

class KnobControl;
class LedRow;

class VirtualPanelWindow : public QWidget {
    Q_OBJECT

public:
    // A top-level window; `number` (from 1) tells the panels apart in titles.
    VirtualPanelWindow(SimulatedPanels& panels, const SimulatedPanels::Panel& panel, int number,
                       QWidget* parent = nullptr);

    // GUI thread: shows what the panel was sent so far, its switches, and
    // whether it is plugged in.
    void Refresh();

    const SimulatedPanels::Panel& panel() const { return panel_; }
    // Knobs 0 to 5: COURSE left, IAS/MACH, HEADING, ALTITUDE, VERT SPEED,
    // COURSE right, each with its display.
    KnobControl* knob(int k) const { return knobs_[static_cast<size_t>(k)]; }
    QPushButton* switchButton(int bit) const { return switches_[static_cast<size_t>(bit)]; }
    QPushButton* plugButton() const { return plug_; }
    LedRow* leds() const { return leds_; }
    QLabel* brightnessLabel() const { return brightness_; }
    // The panel's switches, which the switch buttons show.
    uint32_t switchWord() const { return panels_.Switches(panel_.id); }

private:
    QWidget* BuildKnobs(QWidget* face);
    QWidget* BuildLedsAndPlug(QWidget* face);
    QWidget* BuildSwitches(QWidget* face);
    // Sends one input report per share of the turn that a report carries.
    void Turn(int knob, int steps);
    void SetSwitch(int bit, bool on);
    void ShowSwitches(uint32_t word);

    SimulatedPanels& panels_;
    SimulatedPanels::Panel panel_;
    std::array<KnobControl*, 6> knobs_{};
    std::vector<QPushButton*> switches_;
    LedRow* leds_ = nullptr;
    QLabel* brightness_ = nullptr;
    QPushButton* plug_ = nullptr;
};

}  // namespace zephalchk
