// The About dialog: the application icon, the program's name and version,
// the maker's notice and an OK button. It does nothing but close.
#pragma once

#include <QDialog>

namespace zephalchk {

class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace zephalchk
