// Recordings written through Windows file handles. Lines end with a line
// feed alone, as on every system, so that a recording is the same file
// wherever it was taken.
#include "platform/line_file.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "platform/windows/system_error_text.h"

namespace qzdev::platform {

namespace {

class HandleLineFile final : public LineFile {
public:
    HandleLineFile(HANDLE handle, bool owned)
        : handle_(handle), owned_(owned), disk_(GetFileType(handle) == FILE_TYPE_DISK) {}
    ~HandleLineFile() override {
        if (owned_) CloseHandle(handle_);
    }

    bool writeLine(std::string_view line, std::string& problem) override {
        // Where the line starts, to cut a partial write back to (disk files
        // only: a pipe or console takes a line whole or fails).
        LARGE_INTEGER start{};
        const bool haveStart = disk_ && SetFilePointerEx(handle_, LARGE_INTEGER{}, &start, FILE_CURRENT);
        size_t written = 0;
        while (written < line.size()) {
            DWORD n = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(line.size() - written, 1u << 30));
            if (WriteFile(handle_, line.data() + written, chunk, &n, nullptr) && n > 0) {
                written += n;
                continue;
            }
            const DWORD error = n == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
            problem = windows::SystemErrorText(error);
            if (written > 0 && haveStart) {
                if (!SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_))
                    problem += " (and the partial line could not be cut off)";
            }
            return false;
        }
        return true;
    }

private:
    const HANDLE handle_;
    const bool owned_;
    const bool disk_;
};

}  // namespace

std::unique_ptr<LineFile> CreateLineFile(const std::string& path, LineFileMode mode, std::string& problem,
                                         bool& exists) {
    exists = false;
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      mode == LineFileMode::New ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        problem = windows::SystemErrorText(error);
        return nullptr;
    }
    return std::make_unique<HandleLineFile>(handle, true);
}

std::unique_ptr<LineFile> StandardOutputLineFile() {
    // What the C runtime holds for standard output goes first.
    std::fflush(stdout);
    const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<HandleLineFile>(handle, false);
}

}  // namespace qzdev::platform
