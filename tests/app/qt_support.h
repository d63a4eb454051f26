// What the tests of the Qt view share: one QApplication on Qt's offscreen
// platform, screenshots on request, and running the GUI thread's events.
//
// With ZEPHALCHK_SCREENSHOTS set to a directory, SaveScreenshot saves the
// widget there as a PNG file.
#pragma once

#include <QApplication>
#include <QWidget>

#include <functional>

namespace zephalchk::test {

QApplication& Application();
void SaveScreenshot(QWidget& widget, const char* name);
// Processes the GUI thread's events until `done` holds (or 10 s have passed).
bool ProcessEventsUntil(const std::function<bool()>& done);

}  // namespace zephalchk::test
