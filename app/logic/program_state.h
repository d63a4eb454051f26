// State of the panel check shared by its dialog and the two library
// callbacks. One dialog exists per program, so this lives at module level.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "display_patterns.h"

namespace zephalchk {

class CZephalChkDlg;

struct ProgramState {
    // Set by OnInitDialog before any callback is registered; the callbacks
    // do nothing while it is null.
    std::atomic<CZephalChkDlg*> dialog{nullptr};
    // Connected panels as last counted; they are addressed as 0 to count - 1.
    std::atomic<int> unitCount{0};
    // Set once QZDEV_Init succeeded; gates the shutdown's library work.
    std::atomic<bool> libraryReady{false};

    // Serialises every run of the input handling, on whichever thread; it
    // guards the display-test state below. Nothing that holds it waits for
    // the GUI thread.
    std::mutex inputLock;
    DigitSelectState digitSelect;
    CursorModeState cursorMode;
};

ProgramState& Program();

// Puts the module-level state back as at program start. A program runs one
// dialog; tests that run several in one process call this between them.
void ResetProgramState();

// The callbacks registered with the library.
// Read thread: hands a type-12 record to the dialog's input handling.
int OnPanelInput(int deviceType, uint16_t unitIndex, const void* record);
// GUI thread: hands an arrival or removal to the dialog.
int OnUnitChange(int deviceType, uint16_t unitIndex, int event);

}  // namespace zephalchk
