// zephalchk: the panel check program. It runs its main dialog modally and
// ends when the dialog closes (by its Exit button, its window's close box,
// Esc, or SIGINT or SIGTERM, which close it as Exit does).
#include <QApplication>
#include <QStyleFactory>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "command_line.h"
#include "display_check.h"
#include "main_window.h"
#include "panel_library.h"
#include "resources.h"
#include "signal_close.h"
#include "simulated_panels.h"
#include "virtual_panels.h"

namespace {

// What the program hands QZDEV_Init as its instance handle: any non-null
// value turns on the library's device events.
char g_moduleInstance;

std::vector<std::string> Arguments(const QStringList& list) {
    std::vector<std::string> arguments;
    for (qsizetype i = 1; i < list.size(); ++i) arguments.push_back(list[i].toLocal8Bit().toStdString());
    return arguments;
}

int UsageError(const std::string& error) {
    std::fprintf(stderr, "zephalchk: %s\n%s", error.c_str(), zephalchk::UsageSynopsis().c_str());
    return 2;
}

void SayError(const std::string& line) { std::fputs(line.c_str(), stderr); }

}  // namespace

int main(int argc, char** argv) {
    // What can be answered without a display is answered before Qt starts.
    // Qt has not yet taken its own options off the command line: those
    // that look like its own are left to it here.
    const std::vector<std::string> given(argv + std::min(argc, 1), argv + argc);
    const zephalchk::CommandLine early = zephalchk::ParseCommandLine(given, zephalchk::ToolkitOptions::Skip);
    if (early.action == zephalchk::CommandLine::Action::Help) {
        std::fputs(zephalchk::UsageText().c_str(), stdout);
        return 0;
    }
    if (early.action == zephalchk::CommandLine::Action::Version) {
        std::printf("zephalchk %s\n", ZEPHALCHK_VERSION_TEXT);
        return 0;
    }
    if (early.action == zephalchk::CommandLine::Action::Error) return UsageError(early.error);
    if (!zephalchk::DisplayAvailable([](const char* name) { return std::getenv(name); }, given)) {
        std::fputs(zephalchk::kNoDisplayMessage, stderr);
        return 1;
    }

    // Qt takes its own options (-platform, ...) off the command line.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zephalchk"));
    QApplication::setApplicationVersion(QStringLiteral(ZEPHALCHK_VERSION_TEXT));
    // One look on every desktop, close to that of the dialog's template.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(zephalchk::ApplicationIcon());

    const zephalchk::CommandLine line = zephalchk::ParseCommandLine(Arguments(QApplication::arguments()));
    if (line.action == zephalchk::CommandLine::Action::Error) return UsageError(line.error);

    std::unique_ptr<zephalchk::SimulatedPanels> simulation;
    std::unique_ptr<zephalchk::VirtualPanels> virtualPanels;
    if (line.simulate) {
        simulation = zephalchk::SimulatedPanels::Start(line.simulateFiles, line.simulateCount, line.logReports,
                                                       SayError);
        if (!simulation) return 1;
        virtualPanels = std::make_unique<zephalchk::VirtualPanels>(*simulation);
    }

    int code;
    {
        zephalchk::QzdevPanelLibrary library;
        zephalchk::MainWindow dialog(library, &g_moduleInstance);
        zephalchk::SignalClose closeOnSignal([&dialog] { dialog.CloseAsExit(); });
        if (virtualPanels) virtualPanels->ShowBeside(dialog);
        // The recorded input is the panels' own from the start: the player
        // waits until the library reads them.
        if (simulation) simulation->StartPlaying();
        code = dialog.RunModal();
        // The library is closed: nothing is played into it any more.
        if (simulation) simulation->StopPlaying();
    }
    // No thread reports to the virtual panels any more.
    virtualPanels.reset();
    simulation.reset();
    return code == -1 ? 255 : 0;
}
