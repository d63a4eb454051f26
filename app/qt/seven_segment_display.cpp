/*
 * Paints a row of seven-segment digits from segment bytes. The setters store new values and ask
 * for a repaint only when something changed; paintEvent then draws each digit in a small grid that
 * DigitTransform maps to widget pixels. SegmentCentre uses the same shapes and mapping, so its
 * points follow what is painted.
 */
#include "seven_segment_display.h"

#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include "panel_look.h"

namespace zephalchk {

namespace {

constexpr int kDigitWidth = 22;
constexpr int kDigitHeight = 36;
constexpr int kMargin = 4;
constexpr int kDecimalPoint = 7;
// The decimal point in the digit's grid, and its radius.
const QPointF kPointCentre(11.0, 17.3);
constexpr double kPointRadius = 0.9;

// Segment a to g of a digit in a 10 x 18 grid, as polygons.
QPolygonF Segment(int segment) {
    // Horizontal bars at y 0 (a), 9 (g), 18 (d); vertical bars left and right.
    const auto horizontal = [](double y) {
        return QPolygonF({{1.5, y}, {2.5, y - 1}, {7.5, y - 1}, {8.5, y}, {7.5, y + 1}, {2.5, y + 1}});
    };
    const auto vertical = [](double x, double y0) {
        // A pointed bar two units wide: vertical(9, 1) covers x 8 to 10 and y 1.5 to 9.5.
        return QPolygonF(
            {{x, y0 + 0.5}, {x + 1, y0 + 1.5}, {x + 1, y0 + 7.5}, {x, y0 + 8.5}, {x - 1, y0 + 7.5}, {x - 1, y0 + 1.5}});
    };
    switch (segment) {
    case 0: return horizontal(1);   // a
    case 1: return vertical(9, 1);  // b
    case 2: return vertical(9, 9);  // c
    case 3: return horizontal(17);  // d
    case 4: return vertical(1, 9);  // e
    case 5: return vertical(1, 1);  // f
    default: return horizontal(9);  // g
    }
}

// From a digit's grid to the widget's pixels.
QTransform DigitTransform(int digit) {
    QTransform transform;
    // Qt scales a point first and shifts it afterwards, so the offsets are in pixels: the grid
    // origin of digit 1 lands at x 4 + 22 + 3 = 29, y 4.5.
    transform.translate(kMargin + digit * kDigitWidth + 3, kMargin + 0.5);
    transform.scale(1.6, 1.9);
    return transform;
}

}  // namespace

SevenSegmentDisplay::SevenSegmentDisplay(int digits, QWidget* parent) : QWidget(parent), digits_(digits) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SevenSegmentDisplay::setSegments(const std::array<uint8_t, 5>& segments) {
    if (segments == segments_) return;
    segments_ = segments;
    update();
}

void SevenSegmentDisplay::setBrightness(int level) {
    if (level == brightness_) return;
    brightness_ = level;
    update();
}

QPointF SevenSegmentDisplay::SegmentCentre(int digit, int segment) {
    const QPointF inGrid = segment == kDecimalPoint ? kPointCentre : Segment(segment).boundingRect().center();
    return DigitTransform(digit).map(inGrid);
}

QSize SevenSegmentDisplay::sizeHint() const {
    // Three digits give 3 * 22 + 8 = 74 by 44 pixels; the fixed size policy holds the widget to
    // this in a layout.
    return QSize(digits_ * kDigitWidth + 2 * kMargin, kDigitHeight + 2 * kMargin);
}

void SevenSegmentDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(16, 16, 16));
    painter.setPen(Qt::NoPen);
    // digits_ may be at most 5, the number of bytes in segments_.
    for (int d = 0; d < digits_; ++d) {
        const uint8_t segments = segments_[static_cast<size_t>(d)];
        painter.setTransform(DigitTransform(d));
        for (int s = 0; s < 7; ++s) {
            painter.setBrush(SegmentColour(((segments >> s) & 1) != 0, brightness_));
            painter.drawPolygon(Segment(s));
        }
        painter.setBrush(SegmentColour((segments & 0x80) != 0, brightness_));
        painter.drawEllipse(kPointCentre, kPointRadius, kPointRadius);
    }
}

}  // namespace zephalchk
