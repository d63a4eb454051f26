/*
 * Paints the 32 bits of the mask as circles coloured by LedColour. The setters store a new state
 * and ask for a repaint only when it differs; painting and size hint rest on the same spacing
 * constants.
 */
#include "led_row.h"

#include <QPainter>

#include "panel_look.h"

namespace zephalchk {

namespace {
constexpr int kPitch = 14;
constexpr int kGroupGap = 8;
constexpr int kLeds = 32;
}  // namespace

LedRow::LedRow(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Matches the initial mask of 0, for which setMask returns early without setting a tip.
    setToolTip(QStringLiteral("LED mask 0x00000000"));
}

void LedRow::setMask(uint32_t mask) {
    if (mask == mask_) return;
    mask_ = mask;
    setToolTip(QStringLiteral("LED mask 0x%1").arg(mask, 8, 16, QLatin1Char('0')));
    update();
}

void LedRow::setBrightness(int level) {
    if (level == brightness_) return;
    brightness_ = level;
    update();
}

// Bit 8 opens the second group: 8 * 14 + 1 * 8 + 7 puts its middle at x = 127, with y = 7.
QPoint LedRow::LedCentre(int bit) { return QPoint(bit * kPitch + (bit / 8) * kGroupGap + kPitch / 2, kPitch / 2); }

QSize LedRow::sizeHint() const { return QSize(kLeds * kPitch + 3 * kGroupGap, kPitch); }

void LedRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(60, 60, 60));
    for (int bit = 0; bit < kLeds; ++bit) {
        painter.setBrush(LedColour(((mask_ >> bit) & 1u) != 0, brightness_));
        painter.drawEllipse(QPointF(LedCentre(bit)), kPitch / 2.0 - 2, kPitch / 2.0 - 2);
    }
}

}  // namespace zephalchk
