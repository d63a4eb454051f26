// One knob of a virtual panel with the display above it: its name, the
// display, and - and + buttons. A turn of the mouse wheel anywhere over it
// turns the knob too, a detent per notch.
#pragma once

#include <QWidget>

#include "knob_steps.h"

class QToolButton;

namespace zephalchk {

class SevenSegmentDisplay;

class KnobControl : public QWidget {
    Q_OBJECT

public:
    KnobControl(const QString& name, int digits, QWidget* parent = nullptr);

    SevenSegmentDisplay* display() const { return display_; }
    QToolButton* downButton() const { return down_; }
    QToolButton* upButton() const { return up_; }

signals:
    // The knob was turned by `steps` detents (positive: up, to the right).
    void turned(int steps);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    SevenSegmentDisplay* display_;
    QToolButton* down_;
    QToolButton* up_;
    WheelSteps wheel_;
};

}  // namespace zephalchk
