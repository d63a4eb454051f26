// zephalchk: the panel check program. It runs its main dialog modally and
// ends when the dialog closes.
#include <QApplication>
#include <QStyleFactory>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "command_line.h"
#include "main_window.h"
#include "panel_library.h"
#include "program_state.h"
#include "resources.h"
#include "simulated_panels.h"
#include "virtual_panel_window.h"

namespace {

// What the program hands QZDEV_Init as its instance handle: any non-null
// value turns on the library's device events.
char g_moduleInstance;

std::vector<std::string> Arguments(const QStringList& list) {
    std::vector<std::string> arguments;
    for (qsizetype i = 1; i < list.size(); ++i) arguments.push_back(list[i].toLocal8Bit().toStdString());
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    // --help and --version answer without a display, before Qt starts.
    const zephalchk::CommandLine early =
        zephalchk::ParseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (early.action == zephalchk::CommandLine::Action::Help) {
        std::fputs(zephalchk::UsageText().c_str(), stdout);
        return 0;
    }
    if (early.action == zephalchk::CommandLine::Action::Version) {
        std::printf("zephalchk %s\n", ZEPHALCHK_VERSION_TEXT);
        return 0;
    }

    // Qt takes its own options (-platform, ...) off the command line.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zephalchk"));
    QApplication::setApplicationVersion(QStringLiteral(ZEPHALCHK_VERSION_TEXT));
    // One look on every desktop, close to that of the dialog's template.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(zephalchk::ApplicationIcon());

    const zephalchk::CommandLine line = zephalchk::ParseCommandLine(Arguments(QApplication::arguments()));
    if (line.action == zephalchk::CommandLine::Action::Error) {
        std::fprintf(stderr, "zephalchk: %s\n%s", line.error.c_str(), zephalchk::UsageText().c_str());
        return 2;
    }

    std::unique_ptr<zephalchk::SimulatedPanels> simulation;
    std::unique_ptr<zephalchk::VirtualPanelWindow> virtualPanels;
    if (!line.simulateFiles.empty()) {
        std::string error;
        simulation = zephalchk::SimulatedPanels::Load(line.simulateFiles, error);
        if (!simulation) {
            std::fprintf(stderr, "zephalchk: %s\n", error.c_str());
            return 1;
        }
        simulation->Use();
        virtualPanels = std::make_unique<zephalchk::VirtualPanelWindow>(*simulation);
        virtualPanels->show();
    }

    int code;
    {
        zephalchk::QzdevPanelLibrary library;
        zephalchk::MainWindow dialog(library, &g_moduleInstance);
        code = dialog.RunModal();
    }
    // The library is closed: no thread reports to the virtual panels any more.
    virtualPanels.reset();
    simulation.reset();
    return code == -1 ? 255 : 0;
}
