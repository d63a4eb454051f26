// A folder of one test's own for the files it writes: made empty under the
// system's temporary folder (TMPDIR, or TEMP on Windows) with a name no
// other test process picks, and removed with all it holds when the object
// goes, whether the test passed or not.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qzdev::test {

class ScratchFolder {
public:
    // Readable and writable by this user alone (mode 0700 on POSIX systems).
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The path of `name` in the folder; nothing is made.
    std::string PathOf(const std::string& name) const;
    // Writes `text` into `name` as a text file of the system (CR LF line
    // ends on Windows); returns its path.
    std::string Write(const std::string& name, const std::string& text) const;
    // Writes `bytes` into `name` as they are; returns its path.
    std::string WriteBytes(const std::string& name, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

}  // namespace qzdev::test
