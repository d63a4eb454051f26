// The panel check's main dialog, without its toolkit: what each event of the
// dialog does to the panels and to the controls. It reaches the controls only
// through a DialogView and the library only through a PanelLibrary.
//
// One dialog exists per program. Its state shared with the two library
// callbacks lives at module level (program_state.h); the callbacks find the
// dialog there.
//
// Threads: every handler runs on the GUI thread, except ProcessInputs, which
// also runs on the library's read threads (through OnPanelInput). All calls
// of ProcessInputs are serialised by one lock; nothing that holds it waits
// for the GUI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "control_mirror.h"
#include "dialog_view.h"
#include "display_patterns.h"
#include "panel_library.h"
#include "qzdev.h"

namespace zephalchk {

class CZephalChkDlg {
public:
    // `instanceHandle` is what QZDEV_Init gets; non-null enables device events.
    CZephalChkDlg(DialogView& view, PanelLibrary& library, void* instanceHandle);
    ~CZephalChkDlg();
    CZephalChkDlg(const CZephalChkDlg&) = delete;
    CZephalChkDlg& operator=(const CZephalChkDlg&) = delete;

    // False when the library could not be initialised: a message box was
    // shown and the quit request (-1) posted; no callback is registered.
    bool OnInitDialog();
    // True when the command was the dialog's own (About); false leaves it to
    // the toolkit's default handling.
    bool OnSysCommand(int command);
    // Blanks the panels, switches their LEDs off and closes the library.
    void OnDestroy();
    void OnTimer(int timerId);

    void On123Pattern();
    void OnDashesPattern();
    void OnUpdateAllDisplays();
    void OnTenTimesWrites();
    void OnPanelBacklight();
    void OnAllOn();
    void OnAllOff();
    void OnTrackSwitches();

    // The user moved knob slider `id` to `position`.
    void OnKnobSliderMoved(int id, int position);
    // The library's event descriptor (-1 when there is none), to be watched
    // by the GUI thread's loop; OnDeviceEvents when it is readable.
    int EventDescriptor();
    void OnDeviceEvents();

    // The device-change callback's work (GUI thread). Returns 1.
    int OnUnitChange(int deviceType, uint16_t unitIndex, int event);
    // The input callback's work, on a read thread. 1 when the record was
    // handled, 0 once the dialog is shutting down.
    int OnPanelInput(const ZephalInputState& input);

    // Input records handled so far (for measurements).
    uint64_t InputsHandled() const { return inputsHandled_.load(std::memory_order_relaxed); }

private:
    void StartupUnitHandling();
    // Caller holds the input lock.
    int ProcessInputs(const ZephalInputState& input);
    void ShowSwitchLamps(uint32_t switches);
    void DigitSelectStep(const ZephalInputState& input);
    void CursorModeStep(const ZephalInputState& input);
    void ShowDigitPattern(int selector, int pattern);
    // Runs ProcessInputs on the GUI thread with no knob steps.
    void ProcessSwitchWord(uint32_t switches);

    int WriteDisplayText(int display, int unitIndex, const std::string& latin1Text);
    int WriteDisplaySegs(int display, int unitIndex, const SegmentBuffer& segments);
    void BlankPanel(int unitIndex);

    void SetLampsGrey();
    void SetLampsOff();
    void ActivateLamps();
    void DeactivateLamps();
    void ShowUnitTexts(const std::string& status, const DeviceInfo& info);
    void SetDigitSelectStart();

    DialogView& view_;
    PanelLibrary& library_;
    void* const instanceHandle_;
    ControlMirror mirror_;

    int selectedUnit_ = 0;               // GUI thread: 1-based, 0 none
    std::optional<int> lastBrightness_;  // GUI thread
    uint32_t lastSwitches_ = 0;          // input lock
    std::atomic<bool> trackLeds_{false};
    std::atomic<bool> tenTimes_{false};
    bool closing_ = false;  // input lock: no more input is handled
    std::atomic<uint64_t> inputsHandled_{0};
};

}  // namespace zephalchk
