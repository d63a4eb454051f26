// One display of a virtual panel: a row of seven-segment digits drawn from
// segment bytes (bit 0 a, the top, to bit 6 g, the middle; bit 7 the
// decimal point, at the digit's lower right), lit brighter for a higher
// brightness level.
#pragma once

#include <QPointF>
#include <QWidget>

#include <array>
#include <cstdint>

namespace zephalchk {

class SevenSegmentDisplay : public QWidget {
    Q_OBJECT

public:
    SevenSegmentDisplay(int digits, QWidget* parent = nullptr);

    // The first `digits` bytes are shown.
    void setSegments(const std::array<uint8_t, 5>& segments);
    // 0 to 15; -1 (not set) shows the panel's own level, the brightest.
    void setBrightness(int level);

    const std::array<uint8_t, 5>& segments() const { return segments_; }
    int brightness() const { return brightness_; }
    int digits() const { return digits_; }

    // Where segment 0 (a) to 6 (g), or 7 (the decimal point), of a digit
    // is drawn, in the widget's pixels: the middle of its shape.
    static QPointF SegmentCentre(int digit, int segment);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int digits_;
    std::array<uint8_t, 5> segments_{};
    int brightness_ = -1;
};

}  // namespace zephalchk
