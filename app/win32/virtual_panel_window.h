// The simulate mode's virtual panel windows on Win32, one top-level window
// per simulated autopilot panel, drawn with GDI: the six displays from the
// segment bytes the panel was sent, its 32 LEDs and brightness level, the
// knobs (buttons and the mouse wheel over a display), the 32 switches and
// the plug, which pulls the panel out and plugs it in again.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <vector>

#include "knob_steps.h"
#include "panel_reports.h"
#include "simulated_panels.h"

namespace zephalchk {

class VirtualPanelWindow {
public:
    // A hidden window; `number` (from 1) tells the panels apart in titles.
    VirtualPanelWindow(HINSTANCE instance, SimulatedPanels& panels, const SimulatedPanels::Panel& panel, int number);
    ~VirtualPanelWindow();
    VirtualPanelWindow(const VirtualPanelWindow&) = delete;
    VirtualPanelWindow& operator=(const VirtualPanelWindow&) = delete;

    HWND window() const { return window_; }
    // Any thread: has the window show what its panel was sent so far.
    void PostRefresh() const;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void Refresh();
    void Paint();
    void OnCommand(int id);
    void OnWheel(int angle, POINT screen);
    // Sends one input report per share of the turn that a report carries.
    void Turn(int knob, int steps);
    void SetSwitch(int bit, bool on);

    HINSTANCE instance_;
    SimulatedPanels& panels_;
    SimulatedPanels::Panel panel_;
    HWND window_ = nullptr;
    std::array<HWND, 32> switches_{};
    HWND plug_ = nullptr;
    PanelOutputs shown_;
    std::array<WheelSteps, 6> wheels_{};
};

class VirtualPanels {
public:
    explicit VirtualPanels(HINSTANCE instance, SimulatedPanels& panels);
    // Stops the panels' notifications first: none reaches a window after.
    ~VirtualPanels();

    // Shows the windows beside `dialog`, in order, within the dialog's work
    // area, and moves the dialog to make room.
    void ShowBeside(HWND dialog);

private:
    SimulatedPanels& panels_;
    std::vector<std::unique_ptr<VirtualPanelWindow>> windows_;
};

}  // namespace zephalchk
