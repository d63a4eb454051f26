#include "program_state.h"

#include <cstring>

#include "qzdev.h"
#include "zephal_chk_dlg.h"

namespace zephalchk {

ProgramState& Program() {
    static ProgramState state;
    return state;
}

void ResetProgramState() {
    ProgramState& program = Program();
    program.dialog.store(nullptr);
    program.unitCount.store(0);
    program.libraryReady.store(false);
    std::lock_guard lock(program.inputLock);
    program.digitSelect = {};
    program.cursorMode = {};
}

int OnPanelInput(int deviceType, uint16_t, const void* record) {
    CZephalChkDlg* dialog = Program().dialog.load();
    if (dialog == nullptr || deviceType != QZDEV_ZEPHAL_TYPE || record == nullptr) return 0;
    // The record lives only for the call; the unit that sent it is not
    // looked at: every panel drives the same controls and tests.
    ZephalInputState input;
    std::memcpy(&input, record, sizeof input);
    return dialog->OnPanelInput(input);
}

int OnUnitChange(int deviceType, uint16_t unitIndex, int event) {
    CZephalChkDlg* dialog = Program().dialog.load();
    if (dialog == nullptr) return 1;
    return dialog->OnUnitChange(deviceType, unitIndex, event);
}

}  // namespace zephalchk
