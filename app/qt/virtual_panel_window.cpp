/*
 * Builds one virtual panel's window and carries data both ways between its widgets and
 * SimulatedPanels. Knob turns and switch clicks become input reports through SendInput, while the
 * plug button calls Plug or Unplug. Refresh goes the other way: it reads the outputs, switches and
 * plug state and sets the widgets, blocking the buttons' signals so that showing a state does not
 * send it again.
 */
#include "virtual_panel_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "knob_control.h"
#include "knob_steps.h"
#include "led_row.h"
#include "seven_segment_display.h"
#include "virtual_panel_face.h"

namespace zephalchk {

// The window keeps a reference to panels, which must outlive it, but its own copy of panel.
VirtualPanelWindow::VirtualPanelWindow(SimulatedPanels& panels, const SimulatedPanels::Panel& panel, int number,
                                       QWidget* parent)
    : QWidget(parent, Qt::Window), panels_(panels), panel_(panel) {
    setWindowTitle(QString::fromStdString(VirtualPanelTitle(panel, number)));
    setObjectName(QStringLiteral("virtualPanel%1").arg(number));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildKnobs(this));
    layout->addWidget(BuildLedsAndPlug(this));
    layout->addWidget(BuildSwitches(this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Must come after the three Build calls, which create the widgets it fills.
    Refresh();
}

QWidget* VirtualPanelWindow::BuildKnobs(QWidget* face) {
    auto* knobs = new QWidget(face);
    auto* row = new QHBoxLayout(knobs);
    row->setContentsMargins(0, 0, 0, 0);
    for (int k = 0; k < 6; ++k) {
        const PanelKnob& knob = kPanelKnobs[static_cast<size_t>(k)];
        auto* control = new KnobControl(QString::fromLatin1(knob.name), knob.digits, knobs);
        control->setObjectName(QStringLiteral("knob%1").arg(k + 1));
        control->display()->setObjectName(QStringLiteral("display%1").arg(k + 1));
        connect(control, &KnobControl::turned, this, [this, k](int steps) { Turn(k, steps); });
        knobs_[static_cast<size_t>(k)] = control;
        row->addWidget(control, 0, Qt::AlignBottom);
    }
    return knobs;
}

QWidget* VirtualPanelWindow::BuildLedsAndPlug(QWidget* face) {
    auto* line = new QWidget(face);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(tr("LEDs"), line));
    leds_ = new LedRow(line);
    layout->addWidget(leds_);
    layout->addStretch();
    brightness_ = new QLabel(line);
    // Reserves room for a two-digit level, so the fixed-size window keeps its width when the level
    // goes from 9 to 10.
    brightness_->setMinimumWidth(brightness_->fontMetrics().horizontalAdvance(tr("Brightness 15")));
    layout->addWidget(brightness_);
    plug_ = new QPushButton(tr("Plugged in"), line);
    plug_->setCheckable(true);
    // Set before the connection below, so the initial state does not call Plug.
    plug_->setChecked(true);
    plug_->setToolTip(tr("Pull the panel out or plug it in again"));
    connect(plug_, &QPushButton::toggled, this, [this](bool in) {
        plug_->setText(in ? tr("Plugged in") : tr("Pulled out"));
        if (in) panels_.Plug(panel_.id);
        else panels_.Unplug(panel_.id);
    });
    layout->addWidget(plug_);
    return line;
}

QWidget* VirtualPanelWindow::BuildSwitches(QWidget* face) {
    auto* box = new QWidget(face);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    // A closed switch shows at a glance.
    box->setStyleSheet(QStringLiteral(
        "QPushButton:checked { background-color: #f0b400; border: 1px solid #8a6a00; border-radius: 3px; }"));
    grid->addWidget(new QLabel(tr("Switches"), box), 0, 0, 2, 1);
    for (int bit = 0; bit < kPanelSwitches; ++bit) {
        auto* button = new QPushButton(QString::number(bit + 1), box);
        button->setCheckable(true);
        button->setFixedSize(30, 22);
        button->setToolTip(tr("Switch bit %1").arg(bit));
        connect(button, &QPushButton::toggled, this, [this, bit](bool on) { SetSwitch(bit, on); });
        // Pushed in bit order, so the index in switches_ is the bit number.
        switches_.push_back(button);
        // Sixteen buttons to a row, after the label in column 0: bit 17 goes to row 1, column 2.
        grid->addWidget(button, bit / 16, 1 + bit % 16);
    }
    return box;
}

void VirtualPanelWindow::Turn(int knob, int steps) {
    // Each share gets its own report with the other five knobs at 0. The report also carries the
    // current switch word, since a 0 there would open the switches.
    for (const int share : ReportSteps(steps)) {
        std::array<int16_t, 6> deltas{};
        deltas[static_cast<size_t>(knob)] = static_cast<int16_t>(share);
        const ZephalInputState input{deltas[0], deltas[1], deltas[2], deltas[3], deltas[4], deltas[5], switchWord()};
        panels_.SendInput(panel_.id, input);
    }
}

void VirtualPanelWindow::SetSwitch(int bit, bool on) {
    // The other switches stay as the panel has them, however they were set
    // (a recording's reports, the state at open).
    const uint32_t word = switchWord();
    // All knob deltas stay 0, so a switch click turns nothing.
    ZephalInputState input{};
    // With word 0x5, closing bit 1 sends 0x7 and opening bit 0 sends 0x4.
    input.switches = on ? word | (1u << bit) : word & ~(1u << bit);
    panels_.SendInput(panel_.id, input);
}

void VirtualPanelWindow::ShowSwitches(uint32_t word) {
    for (size_t bit = 0; bit < switches_.size(); ++bit) {
        // Without the blocker, setChecked would emit toggled for a changed button and SetSwitch
        // would send a report back to the panel.
        const QSignalBlocker quiet(switches_[bit]);
        switches_[bit]->setChecked((word >> bit & 1u) != 0);
    }
}

void VirtualPanelWindow::Refresh() {
    const PanelOutputs outputs = panels_.Outputs(panel_.id);
    for (size_t d = 0; d < knobs_.size(); ++d) {
        // Unchanged segments or brightness cause no repaint, so frequent refreshes cost little
        // here.
        knobs_[d]->display()->setSegments(outputs.displays[d]);
        knobs_[d]->display()->setBrightness(outputs.brightness);
    }
    leds_->setMask(outputs.leds);
    leds_->setBrightness(outputs.brightness);
    ShowSwitches(switchWord());
    brightness_->setText(outputs.brightness < 0 ? tr("Brightness -") : tr("Brightness %1").arg(outputs.brightness));
    // A recording pulls and plugs the panel too: the plug follows the bus.
    const bool present = panels_.Present(panel_.id);
    if (plug_->isChecked() != present) {
        // A toggled signal here would call Plug or Unplug for a change that has already happened.
        // As the blocked handler does not run, the caption is set here too.
        const QSignalBlocker quiet(plug_);
        plug_->setChecked(present);
        plug_->setText(present ? tr("Plugged in") : tr("Pulled out"));
    }
}

}  // namespace zephalchk
