/*
 * Builds the About box from AboutDialogTemplate: caption, font, fixed size and controls come from
 * that template, and its kIdExit button is connected to accept, so that clicking it ends the
 * dialog.
 */
#include "about_dialog.h"

#include <QAbstractButton>

#include "control_ids.h"
#include "dialog_template.h"
#include "template_widgets.h"

namespace zephalchk {

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    const DialogTemplate& dialog = AboutDialogTemplate();
    setWindowTitle(QString::fromUtf8(dialog.caption));
    setFont(TemplateFont());
    setFixedSize(ClientSizeOf(dialog));
    const TemplateWidgets widgets = CreateTemplateWidgets(dialog, this);
    if (auto* ok = qobject_cast<QAbstractButton*>(widgets.byId.at(kIdExit)))
        connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
}

}  // namespace zephalchk
