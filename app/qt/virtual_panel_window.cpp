#include "virtual_panel_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

#include "seven_segment_display.h"

using qzdev::platform::sim::SimDeviceId;

namespace zephalchk {

// The panel's 32 LEDs, bit 0 on the left, in four groups of eight.
class LedRow : public QWidget {
public:
    explicit LedRow(QWidget* parent = nullptr) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setMask(uint32_t mask) {
        if (mask == mask_) return;
        mask_ = mask;
        setToolTip(QStringLiteral("LED mask 0x%1").arg(mask, 8, 16, QLatin1Char('0')));
        update();
    }
    QSize sizeHint() const override { return QSize(32 * kPitch + 3 * kGroupGap, kPitch); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(60, 60, 60));
        for (int bit = 0; bit < 32; ++bit) {
            const int x = bit * kPitch + (bit / 8) * kGroupGap;
            painter.setBrush((mask_ >> bit) & 1u ? QColor(80, 230, 60) : QColor(30, 60, 30));
            painter.drawEllipse(QRectF(x + 2, 2, kPitch - 4, kPitch - 4));
        }
    }

private:
    static constexpr int kPitch = 14;
    static constexpr int kGroupGap = 8;
    uint32_t mask_ = 0;
};

namespace {

struct Knob {
    const char* name;
    int digits;
};
// Displays and the knob below each, in the order of the input record.
constexpr std::array<Knob, 6> kKnobs = {{{"COURSE L", 3}, {"IAS/MACH", 5}, {"HEADING", 5},
                                         {"ALTITUDE", 5}, {"VERT SPEED", 5}, {"COURSE R", 3}}};

QString PanelTitle(const SimulatedPanels::Panel& panel) {
    char version[16];
    std::snprintf(version, sizeof version, "%d.%02d", panel.versionNumber >> 8, panel.versionNumber & 0xFF);
    QString title = QString::fromStdString(panel.name);
    if (!panel.serialNumber.empty()) title += QStringLiteral(" - S/N ") + QString::fromStdString(panel.serialNumber);
    return title + QStringLiteral(" - v") + QString::fromLatin1(version);
}

QToolButton* StepButton(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRepeat(true);
    button->setFixedSize(26, 22);
    return button;
}

}  // namespace

VirtualPanelWindow::VirtualPanelWindow(SimulatedPanels& panels, QWidget* parent)
    : QWidget(parent, Qt::Window), panels_(panels) {
    setWindowTitle(tr("Virtual panels"));
    auto* layout = new QVBoxLayout(this);
    views_.reserve(panels.panels().size());
    for (const SimulatedPanels::Panel& panel : panels.panels()) {
        views_.push_back(PanelView{panel, {}, nullptr, nullptr, {}, nullptr, 0});
        layout->addWidget(MakePanel(views_.size() - 1));
    }
    if (views_.empty()) layout->addWidget(new QLabel(tr("No autopilot panel is simulated."), this));
    layout->addStretch();
    // The bus reports on its sending threads: the window refreshes on its own.
    panels_.Watch([this] { QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection); });
}

VirtualPanelWindow::~VirtualPanelWindow() { panels_.Watch(nullptr); }

QWidget* VirtualPanelWindow::MakePanel(size_t index) {
    PanelView& view = views_[index];
    auto* box = new QGroupBox(PanelTitle(view.panel), this);
    auto* grid = new QGridLayout(box);
    for (int k = 0; k < 6; ++k) {
        auto* name = new QLabel(QString::fromLatin1(kKnobs[static_cast<size_t>(k)].name), box);
        name->setAlignment(Qt::AlignCenter);
        grid->addWidget(name, 0, k, Qt::AlignHCenter);
        auto* display = new SevenSegmentDisplay(kKnobs[static_cast<size_t>(k)].digits, box);
        display->setObjectName(QStringLiteral("display%1").arg(k + 1));
        view.displays[static_cast<size_t>(k)] = display;
        grid->addWidget(display, 1, k, Qt::AlignHCenter);

        auto* knob = new QWidget(box);
        auto* knobLayout = new QHBoxLayout(knob);
        knobLayout->setContentsMargins(0, 0, 0, 0);
        QToolButton* down = StepButton(QStringLiteral("-"), knob);
        QToolButton* up = StepButton(QStringLiteral("+"), knob);
        knobLayout->addWidget(down);
        knobLayout->addWidget(up);
        connect(down, &QToolButton::clicked, this, [this, index, k] { SendSteps(views_[index], k, -1); });
        connect(up, &QToolButton::clicked, this, [this, index, k] { SendSteps(views_[index], k, +1); });
        grid->addWidget(knob, 2, k, Qt::AlignHCenter);
    }

    auto* ledLine = new QHBoxLayout;
    ledLine->addWidget(new QLabel(tr("LEDs"), box));
    view.leds = new LedRow(box);
    ledLine->addWidget(view.leds);
    ledLine->addStretch();
    view.brightness = new QLabel(tr("Brightness -"), box);
    ledLine->addWidget(view.brightness);
    auto* plugged = new QPushButton(tr("Plugged in"), box);
    plugged->setCheckable(true);
    plugged->setChecked(true);
    plugged->setToolTip(tr("Pull the panel out or plug it in again"));
    connect(plugged, &QPushButton::toggled, this, [this, index](bool in) {
        const SimDeviceId id = views_[index].panel.id;
        if (in) panels_.Plug(id);
        else panels_.Unplug(id);
    });
    view.plugged = plugged;
    ledLine->addWidget(plugged);
    grid->addLayout(ledLine, 3, 0, 1, 6);

    auto* switches = new QGridLayout;
    switches->setSpacing(2);
    switches->addWidget(new QLabel(tr("Switches"), box), 0, 0, 2, 1);
    for (int bit = 0; bit < 32; ++bit) {
        auto* button = new QPushButton(QString::number(bit + 1), box);
        button->setCheckable(true);
        button->setFixedSize(30, 22);
        button->setToolTip(tr("Switch bit %1").arg(bit));
        connect(button, &QPushButton::toggled, this, [this, index, bit](bool on) {
            PanelView& view = views_[index];
            view.switchWord = on ? view.switchWord | (1u << bit) : view.switchWord & ~(1u << bit);
            SendSwitches(view);
        });
        view.switches.push_back(button);
        switches->addWidget(button, bit / 16, 1 + bit % 16);
    }
    grid->addLayout(switches, 4, 0, 1, 6);
    return box;
}

void VirtualPanelWindow::SendSteps(PanelView& view, int knob, int steps) {
    std::array<int16_t, 6> deltas{};
    deltas[static_cast<size_t>(knob)] = static_cast<int16_t>(steps);
    const ZephalInputState input{deltas[0], deltas[1], deltas[2], deltas[3], deltas[4], deltas[5], view.switchWord};
    panels_.SendInput(view.panel.id, input);
}

void VirtualPanelWindow::SendSwitches(PanelView& view) {
    ZephalInputState input{};
    input.switches = view.switchWord;
    panels_.SendInput(view.panel.id, input);
}

void VirtualPanelWindow::Refresh() {
    for (PanelView& view : views_) {
        const PanelOutputs outputs = panels_.Outputs(view.panel.id);
        for (size_t d = 0; d < view.displays.size(); ++d) {
            view.displays[d]->setSegments(outputs.displays[d]);
            view.displays[d]->setBrightness(outputs.brightness);
        }
        view.leds->setMask(outputs.leds);
        view.brightness->setText(outputs.brightness < 0 ? tr("Brightness -")
                                                        : tr("Brightness %1").arg(outputs.brightness));
    }
}

}  // namespace zephalchk
