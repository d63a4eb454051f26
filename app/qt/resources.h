// The program's images, built into it as Qt resources (app/resources/).
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <vector>

#include "dialog_view.h"

namespace zephalchk {

QIcon ApplicationIcon();

// The 32 lamps of a strip, 16 x 16 pixels each, with pure blue made
// transparent; empty when the strip cannot be loaded.
std::vector<QPixmap> LoadLampStrip(LampSet set);

QString LampStripPath(LampSet set);

}  // namespace zephalchk
