/*
 * Builds a knob's name, display and two buttons, and turns both button clicks and wheel movement
 * into the one signal `turned`. The widget keeps no knob position: a receiver gets signed steps,
 * and nothing here writes to the display, which is reached through display().
 */
#include "knob_control.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "seven_segment_display.h"

namespace zephalchk {

namespace {

QToolButton* StepButton(const QString& text, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    // While the button is held down it emits `clicked` repeatedly, and each one counts as a
    // further detent.
    button->setAutoRepeat(true);
    button->setFixedSize(30, 22);
    return button;
}

}  // namespace

KnobControl::KnobControl(const QString& name, int digits, QWidget* parent) : QWidget(parent) {
    setToolTip(tr("%1: turn it with the buttons or the mouse wheel").arg(name));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* label = new QLabel(name, this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    display_ = new SevenSegmentDisplay(digits, this);
    layout->addWidget(display_, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    down_ = StepButton(QStringLiteral("\u2212"), tr("One detent down"), this);
    up_ = StepButton(QStringLiteral("+"), tr("One detent up"), this);
    buttons->addWidget(down_);
    buttons->addWidget(up_);
    layout->addLayout(buttons);
    layout->setAlignment(buttons, Qt::AlignHCenter);
    connect(down_, &QToolButton::clicked, this, [this] { emit turned(-1); });
    connect(up_, &QToolButton::clicked, this, [this] { emit turned(+1); });
}

void KnobControl::wheelEvent(QWheelEvent* event) {
    // A wheel that turns only sideways (a tilt wheel, a touchpad) counts too.
    const QPoint angle = event->angleDelta();
    // The vertical angle wins when both are present. A result of 0 means no step is due, and no
    // signal is sent.
    const int steps = wheel_.Take(angle.y() != 0 ? angle.y() : angle.x());
    if (steps != 0) emit turned(steps);
    // Accepted even without a step, so that the event does not go on to a parent widget.
    event->accept();
}

}  // namespace zephalchk
