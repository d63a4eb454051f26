// Draws the panel check's images: the three lamp strips (32 numbered 16 x 16
// lamps each, pure blue where the lamp is transparent) as PNG files and, for
// the Windows resources, as BMP files; the application icon in three sizes
// as PNG files and as one ICO file holding the three. The files are kept in
// the repository; run this again after changing it:
//
//   cmake --build BUILD --target zephalchk_make_resources
//   BUILD/app/zephalchk_make_resources app/resources
//
// The numbers are drawn with a built-in 3 x 5 pixel font, so the images do
// not depend on the fonts of the machine that draws them.
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <QBuffer>
#include <QFile>

#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr int kLamp = 16;
constexpr int kLamps = 32;
const QColor kTransparent(0, 0, 255);

// Rows of the digits 0 to 9, three bits each, the top row first.
constexpr std::array<std::array<uint8_t, 5>, 10> kDigitRows = {{
    {0b111, 0b101, 0b101, 0b101, 0b111},
    {0b010, 0b110, 0b010, 0b010, 0b111},
    {0b111, 0b001, 0b111, 0b100, 0b111},
    {0b111, 0b001, 0b011, 0b001, 0b111},
    {0b101, 0b101, 0b111, 0b001, 0b001},
    {0b111, 0b100, 0b111, 0b001, 0b111},
    {0b111, 0b100, 0b111, 0b101, 0b111},
    {0b111, 0b001, 0b010, 0b010, 0b010},
    {0b111, 0b101, 0b111, 0b101, 0b111},
    {0b111, 0b101, 0b111, 0b001, 0b111},
}};

void DrawDigit(QImage& image, int left, int top, int digit, QRgb colour) {
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 3; ++column)
            if (kDigitRows[static_cast<size_t>(digit)][static_cast<size_t>(row)] & (0b100 >> column))
                image.setPixel(left + column, top + row, colour);
}

struct LampLook {
    const char* file;  // without its extension
    QColor body, highlight, shadow, number;
};

// One lamp: a square with a bevel, a mark in its upper left corner and its
// number in the lower right corner.
void DrawLamp(QImage& strip, int index, const LampLook& look) {
    const int x0 = index * kLamp;
    QPainter painter(&strip);
    painter.fillRect(x0 + 1, 1, 14, 14, look.body);
    painter.setPen(look.highlight);
    painter.drawLine(x0 + 1, 1, x0 + 14, 1);
    painter.drawLine(x0 + 1, 1, x0 + 1, 14);
    painter.setPen(look.shadow);
    painter.drawLine(x0 + 1, 14, x0 + 14, 14);
    painter.drawLine(x0 + 14, 1, x0 + 14, 14);
    // The bevel mark: a small bright triangle in the upper left corner.
    painter.setPen(look.highlight);
    painter.drawLine(x0 + 3, 3, x0 + 6, 3);
    painter.drawLine(x0 + 3, 4, x0 + 5, 4);
    painter.drawLine(x0 + 3, 5, x0 + 4, 5);
    painter.drawPoint(x0 + 3, 6);
    painter.end();

    const int number = index + 1;
    const QRgb colour = look.number.rgb();
    if (number >= 10) {
        DrawDigit(strip, x0 + 6, 8, number / 10, colour);
        DrawDigit(strip, x0 + 10, 8, number % 10, colour);
    } else {
        DrawDigit(strip, x0 + 10, 8, number, colour);
    }
}

bool WriteStrip(const QDir& dir, const LampLook& look) {
    QImage strip(kLamp * kLamps, kLamp, QImage::Format_RGB32);
    strip.fill(kTransparent);
    for (int i = 0; i < kLamps; ++i) DrawLamp(strip, i, look);
    const QString name = QString::fromLatin1(look.file);
    return strip.save(dir.filePath(name + QStringLiteral(".png"))) &&
           strip.save(dir.filePath(name + QStringLiteral(".bmp")), "BMP");
}

// The icon: a dark panel showing "123" on seven-segment digits, a knob and LEDs.
QImage DrawIcon(int size) {
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 48.0, size / 48.0);
    painter.setPen(QPen(QColor(20, 20, 20), 1.5));
    painter.setBrush(QColor(70, 74, 80));
    painter.drawRoundedRect(QRectF(2, 8, 44, 32), 5, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(15, 15, 15));
    painter.drawRect(QRectF(6, 12, 26, 16));
    painter.setBrush(QColor(255, 50, 30));
    // "123": segments a to g of each digit as bits 0 to 6.
    constexpr uint8_t kDigits[3] = {0x06, 0x5B, 0x4F};
    for (int d = 0; d < 3; ++d) {
        const double x = 8 + d * 8;
        const uint8_t lit = kDigits[d];
        const QRectF bars[7] = {{x, 13.5, 5, 1.6}, {x + 4.2, 13.5, 1.6, 6.6}, {x + 4.2, 19.9, 1.6, 6.6},
                                {x, 24.9, 5, 1.6}, {x - 0.6, 19.9, 1.6, 6.6}, {x - 0.6, 13.5, 1.6, 6.6},
                                {x, 19.2, 5, 1.6}};
        for (int s = 0; s < 7; ++s)
            if (lit & (1 << s)) painter.drawRect(bars[s]);
    }
    painter.setBrush(QColor(200, 200, 205));
    painter.setPen(QPen(QColor(30, 30, 30), 1.2));
    painter.drawEllipse(QPointF(39, 20), 5, 5);
    painter.setPen(QPen(QColor(30, 30, 30), 1.5));
    painter.drawLine(QPointF(39, 20), QPointF(39, 15.5));
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        painter.setBrush(i % 2 ? QColor(60, 220, 60) : QColor(30, 80, 30));
        painter.drawEllipse(QPointF(9 + i * 6, 34), 1.8, 1.8);
    }
    return icon;
}

void AppendLittleEndian(QByteArray& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.append(static_cast<char>(value >> (8 * i) & 0xFF));
}

// An ICO file of PNG images, one directory entry per image.
bool WriteIcon(const QString& file, const std::vector<QImage>& images) {
    std::vector<QByteArray> pngs;
    for (const QImage& image : images) {
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
        pngs.push_back(png);
    }
    constexpr int kHeader = 6;
    constexpr int kEntry = 16;
    QByteArray ico;
    AppendLittleEndian(ico, 0, 2);  // reserved
    AppendLittleEndian(ico, 1, 2);  // an icon
    AppendLittleEndian(ico, static_cast<uint32_t>(images.size()), 2);
    uint32_t offset = kHeader + kEntry * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        AppendLittleEndian(ico, static_cast<uint32_t>(images[i].width()), 1);
        AppendLittleEndian(ico, static_cast<uint32_t>(images[i].height()), 1);
        AppendLittleEndian(ico, 0, 2);   // no palette, reserved
        AppendLittleEndian(ico, 1, 2);   // planes
        AppendLittleEndian(ico, 32, 2);  // bits per pixel
        AppendLittleEndian(ico, static_cast<uint32_t>(pngs[i].size()), 4);
        AppendLittleEndian(ico, offset, 4);
        offset += static_cast<uint32_t>(pngs[i].size());
    }
    for (const QByteArray& png : pngs) ico += png;
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(ico) == ico.size();
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-DIRECTORY\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const std::array<LampLook, 3> looks = {{
        {"lamps-grey", QColor(192, 192, 192), QColor(240, 240, 240), QColor(120, 120, 120), QColor(64, 64, 64)},
        {"lamps-dark", QColor(112, 0, 0), QColor(168, 48, 48), QColor(56, 0, 0), QColor(200, 150, 150)},
        {"lamps-lit", QColor(255, 24, 24), QColor(255, 170, 170), QColor(168, 0, 0), QColor(40, 0, 0)},
    }};
    bool ok = true;
    for (const LampLook& look : looks) ok = WriteStrip(dir, look) && ok;
    std::vector<QImage> icons;
    for (const int size : {16, 32, 48}) {
        icons.push_back(DrawIcon(size));
        ok = icons.back().save(dir.filePath(QStringLiteral("zephalchk-%1.png").arg(size))) && ok;
    }
    ok = WriteIcon(dir.filePath(QStringLiteral("zephalchk.ico")), icons) && ok;
    if (!ok) std::fprintf(stderr, "%s: cannot write the images into %s\n", argv[0], argv[1]);
    return ok ? 0 : 1;
}
