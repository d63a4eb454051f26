// zephalchk.exe: the panel check program for Windows. It runs its main
// dialog modally and ends when the dialog closes (by its Exit button, Esc,
// its close box, or Ctrl-C in the console it was started from). It has no
// console window; what it prints goes where standard output was redirected,
// or to the console it was started from.
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "dialog_window.h"
#include "panel_library.h"
#include "simulated_panels.h"
#include "standard_streams.h"
#include "virtual_panel_window.h"
#include "window_placement.h"

namespace {

// Read on the system's thread that reports Ctrl-C.
std::atomic<zephalchk::DialogWindow*> g_dialog{nullptr};

void CloseOnInterrupt() {
    if (zephalchk::DialogWindow* dialog = g_dialog.load()) dialog->CloseAsExit();
}

void SayError(const std::string& line) { zephalchk::Say(line, true); }

// Without virtual panels the dialog opens in the middle of its work area.
void Centre(HWND dialog) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT outer{};
    if (!GetMonitorInfoA(MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor) ||
        !GetWindowRect(dialog, &outer))
        return;
    const RECT& work = monitor.rcWork;
    const zephalchk::WindowPlacement placement =
        zephalchk::PlaceBesideDialog({work.left, work.top, work.right - work.left, work.bottom - work.top},
                                     {outer.right - outer.left, outer.bottom - outer.top}, {});
    SetWindowPos(dialog, nullptr, placement.dialog.x, placement.dialog.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    const bool output = zephalchk::ConnectStandardStreams();
    const std::vector<std::string> arguments(__argv + (__argc > 0 ? 1 : 0), __argv + __argc);
    const zephalchk::CommandLine line = zephalchk::ParseCommandLine(arguments);
    switch (line.action) {
    case zephalchk::CommandLine::Action::Help: zephalchk::Say(zephalchk::UsageText(), false); return 0;
    case zephalchk::CommandLine::Action::Version:
        zephalchk::Say(std::string("zephalchk ") + ZEPHALCHK_VERSION_TEXT + "\n", false);
        return 0;
    case zephalchk::CommandLine::Action::Error:
        zephalchk::Say("zephalchk: " + line.error + "\n" + zephalchk::UsageSynopsis(), true);
        return 2;
    case zephalchk::CommandLine::Action::Run: break;
    }

    std::unique_ptr<zephalchk::SimulatedPanels> simulation;
    if (line.simulate) {
        simulation = zephalchk::SimulatedPanels::Start(line.simulateFiles, line.simulateCount,
                                                       line.logReports && output, SayError);
        if (!simulation) return 1;
    }
    std::unique_ptr<zephalchk::VirtualPanels> virtualPanels;
    if (simulation) virtualPanels = std::make_unique<zephalchk::VirtualPanels>(instance, *simulation);

    int code;
    {
        zephalchk::QzdevPanelLibrary library;
        zephalchk::DialogWindow dialog(instance, library);
        dialog.OnInitialised([&virtualPanels](HWND window) {
            if (virtualPanels) virtualPanels->ShowBeside(window);
            else Centre(window);
        });
        g_dialog = &dialog;
        zephalchk::OnConsoleInterrupt(CloseOnInterrupt);
        // The recorded input is the panels' own from the start: the player
        // waits until the library reads them.
        if (simulation) simulation->StartPlaying();
        code = dialog.RunModal();
        zephalchk::OnConsoleInterrupt(nullptr);
        g_dialog = nullptr;
        // The library is closed: nothing is played into it any more.
        if (simulation) simulation->StopPlaying();
    }
    // No thread reports to the virtual panels any more.
    virtualPanels.reset();
    simulation.reset();
    return code == -1 ? 255 : 0;
}
