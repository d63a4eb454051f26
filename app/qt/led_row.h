// The 32 LEDs of a virtual panel, bit 0 on the left, in four groups of
// eight, lit by the LED mask and as bright as the brightness level.
#pragma once

#include <QWidget>

#include <cstdint>

namespace zephalchk {

class LedRow : public QWidget {
    Q_OBJECT

public:
    explicit LedRow(QWidget* parent = nullptr);

    void setMask(uint32_t mask);
    // 0 to 15; -1 (not set) the brightest.
    void setBrightness(int level);
    uint32_t mask() const { return mask_; }

    // The middle of LED `bit`, in the widget's pixels.
    static QPoint LedCentre(int bit);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t mask_ = 0;
    int brightness_ = -1;
};

}  // namespace zephalchk
