/*
 * Provides the program's icon and lamp images from Qt resources. LoadLampStrip gets a set's file
 * from LampStripPath, checks its size and cuts it into separate pixmaps, left to right.
 */
#include "resources.h"

#include <QImage>

namespace zephalchk {

namespace {
constexpr int kLampSize = 16;
}  // namespace

QIcon ApplicationIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/zephalchk/zephalchk-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/zephalchk/zephalchk-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/zephalchk/zephalchk-48.png"), QSize(48, 48));
    return icon;
}

QString LampStripPath(LampSet set) {
    switch (set) {
    case LampSet::Grey: return QStringLiteral(":/zephalchk/lamps-grey.png");
    case LampSet::Dark: return QStringLiteral(":/zephalchk/lamps-dark.png");
    case LampSet::Lit: return QStringLiteral(":/zephalchk/lamps-lit.png");
    }
    // A value without a case above gets an empty path, which loads as a null image and so gives no
    // lamps.
    return {};
}

std::vector<QPixmap> LoadLampStrip(LampSet set) {
    const QImage strip(LampStripPath(set));
    if (strip.isNull() || strip.width() < kLampSize * kLampImages || strip.height() < kLampSize) return {};
    std::vector<QPixmap> lamps;
    lamps.reserve(kLampImages);
    for (int i = 0; i < kLampImages; ++i) {
        // ARGB32 gives each pixel an alpha byte. Without one, writing 0 below would make the pixel
        // black instead of transparent.
        QImage lamp = strip.copy(i * kLampSize, 0, kLampSize, kLampSize).convertToFormat(QImage::Format_ARGB32);
        // Pure blue is the strip's transparent colour.
        for (int y = 0; y < kLampSize; ++y)
            for (int x = 0; x < kLampSize; ++x)
                if ((lamp.pixel(x, y) & 0xFFFFFF) == 0x0000FF) lamp.setPixel(x, y, 0);
        lamps.push_back(QPixmap::fromImage(lamp));
    }
    return lamps;
}

}  // namespace zephalchk
