/*
 * Turns a failed open into a reason and, where one is known, a hint. DiagnoseOpen checks that the
 * interface is still present, then tries the open again and passes a new error to
 * OpenProblemOfError, which looks it up in a table. The answer therefore describes the moment of
 * the second try, not the first failure.
 */
#include "platform/windows/open_problem.h"

#include <windows.h>

#include <initializer_list>

#include "platform/windows/hid_interfaces.h"
#include "platform/windows/system_error_text.h"

namespace qzdev::platform::windows {

namespace {

constexpr const char* kCloseOthersHint =
    "close the programs that use the device (its maker's software, a flight simulator or its add-ons) and try "
    "again";
constexpr const char* kListHint = "'qzdev list --all' shows the interfaces that are present";

struct ErrorMeaning {
    // The list only refers to its array, which lives as long as kMeanings does; a row copied out
    // of a local table would be left dangling.
    std::initializer_list<DWORD> errors;
    const char* reason;
    const char* hint;
};

// Errors that mean the same to the user share a row.
const ErrorMeaning kMeanings[] = {
    {{ERROR_ACCESS_DENIED},
     "cannot open: access denied (another program holds the device for itself, or Windows keeps it, as it keeps "
     "keyboards and mice)",
     kCloseOthersHint},
    {{ERROR_SHARING_VIOLATION}, "cannot open: another program has the device open and shares it with none",
     kCloseOthersHint},
    {{ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_DEVICE_NOT_CONNECTED, ERROR_DEV_NOT_EXIST},
     "cannot open: the device is gone", kListHint},
    {{ERROR_INVALID_NAME, ERROR_BAD_PATHNAME}, "cannot open: this is no device interface path", kListHint},
    {{ERROR_GEN_FAILURE, ERROR_IO_DEVICE, ERROR_SEM_TIMEOUT, ERROR_NOT_READY},
     "cannot open: the device does not answer", "unplug it and plug it in again"},
    {{ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY, ERROR_NO_SYSTEM_RESOURCES},
     "cannot open: the system is short of resources", "close other programs and try again"},
};

}  // namespace

OpenProblem OpenProblemOfError(uint32_t systemError) {
    for (const ErrorMeaning& meaning : kMeanings) {
        for (const DWORD error : meaning.errors) {
            // ERROR_PATH_NOT_FOUND, for example, is the second entry of the third row and gives
            // "the device is gone".
            if (error == systemError) return {meaning.reason, meaning.hint};
        }
    }
    // An error in no row, such as 1, keeps the system's text, ends in "(error 1)" and has an empty
    // hint.
    return {"cannot open: " + SystemErrorText(systemError) + " (error " + std::to_string(systemError) + ")", {}};
}

OpenProblem DiagnoseOpen(const std::string& path) {
    if (!IsPresentHidInterface(path)) return {"cannot open: the device is gone", kListHint};
    // The unit handle's own access and sharing.
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return OpenProblemOfError(GetLastError());
    // The open was only a trial: the handle is closed at once, so the caller has to open the path
    // again.
    CloseHandle(handle);
    return {"opens now (it failed before)", {}};
}

}  // namespace qzdev::platform::windows
