#include "template_widgets.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>

#include "control_ids.h"
#include "resources.h"

namespace zephalchk {

namespace {

// A static text shows "&&" as one "&" and has no mnemonics.
QString StaticText(const char* caption) {
    QString text = QString::fromUtf8(caption);
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                shown += u'&';
                ++i;
            }
            continue;
        }
        shown += text[i];
    }
    return shown;
}

QSlider* MakeSlider(const ControlTemplate& control, QWidget* parent) {
    const bool vertical = control.kind == ControlKind::SliderVertical;
    auto* slider = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal, parent);
    slider->setTickPosition(control.ticksBothSides ? QSlider::TicksBothSides : QSlider::TicksBelow);
    slider->setTickInterval(1);
    slider->setPageStep(1);
    if (vertical) {
        // Minimum at the top, and the Up key moves the thumb up.
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
    }
    return slider;
}

QWidget* MakeWidget(const ControlTemplate& control, QWidget* parent) {
    const QString caption = QString::fromUtf8(control.caption);
    switch (control.kind) {
    case ControlKind::GroupBox: {
        auto* group = new QGroupBox(caption, parent);
        // The frame's top line runs through the middle of the title, and the
        // title sits at the top of the group's rectangle.
        group->setStyleSheet(
            QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
                           "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                           " left: 6px; padding: 0px 2px; }"));
        return group;
    }
    case ControlKind::PushButton: return new QPushButton(caption, parent);
    case ControlKind::DefaultPushButton: {
        auto* button = new QPushButton(caption, parent);
        button->setDefault(true);
        return button;
    }
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: {
        QAbstractButton* button = control.kind == ControlKind::CheckBox
                                      ? static_cast<QAbstractButton*>(new QCheckBox(caption, parent))
                                      : new QRadioButton(caption, parent);
        // The gap between the box and its caption of the template's toolkit.
        button->setStyleSheet(QStringLiteral("spacing: 3px;"));
        return button;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(caption, parent);
        edit->setFrame(true);
        return edit;
    }
    case ControlKind::SliderHorizontal:
    case ControlKind::SliderVertical: return MakeSlider(control, parent);
    case ControlKind::CenteredText: {
        auto* label = new QLabel(StaticText(control.caption), parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        return label;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(parent);
        label->setPixmap(ApplicationIcon().pixmap(32, 32));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    }
    return new QWidget(parent);
}

}  // namespace

QRect PixelRectOf(const DialogUnits& place) {
    const PixelRect pixels = PixelsOf(place);
    return QRect(pixels.left, pixels.top, pixels.right - pixels.left, pixels.bottom - pixels.top);
}

QSize ClientSizeOf(const DialogTemplate& dialog) {
    return QSize(HorizontalPixels(dialog.width), VerticalPixels(dialog.height));
}

QFont TemplateFont() {
    // MS Sans Serif 8 pt: 13 pixels high, its letters 6 pixels wide on
    // average, which is what the dialog units are made of. The stand-in gets
    // the same height and is narrowed until its letters are no wider, so
    // every caption fits the place the template gives it.
    constexpr double kTemplateLetterWidth = 5.7;
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const double width = QFontMetricsF(font).horizontalAdvance(letters) / letters.size();
    if (width > kTemplateLetterWidth)
        font.setStretch(std::clamp(static_cast<int>(100 * kTemplateLetterWidth / width), 50, 100));
    return font;
}

TemplateWidgets CreateTemplateWidgets(const DialogTemplate& dialog, QWidget* parent) {
    TemplateWidgets widgets;
    int unnamed = 0;
    for (const ControlTemplate& control : dialog.controls) {
        QWidget* widget = MakeWidget(control, parent);
        widget->setGeometry(PixelRectOf(control.place));
        widget->setProperty("controlId", control.id);
        widget->setObjectName(control.id == kNoId ? QStringLiteral("static%1").arg(++unnamed)
                                                  : QStringLiteral("control%1").arg(control.id));
        widgets.inOrder.push_back(widget);
        if (control.id != kNoId) widgets.byId[control.id] = widget;
    }
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets.inOrder) {
        if (widget->focusPolicy() == Qt::NoFocus) continue;
        if (previous != nullptr) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    return widgets;
}

}  // namespace zephalchk
