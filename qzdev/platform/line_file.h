// A text file written one whole line at a time, for recordings that a pulled
// device, Ctrl-C or a full disk must leave complete and readable: each line
// reaches the file whole or not at all (a write that stops partway is cut
// back to the line before), and is handed to the system before the next.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace qzdev::platform {

class LineFile {
public:
    virtual ~LineFile() = default;
    // Writes `line` (its line end included); false, with why in `problem`,
    // when it could not be written whole; the file then ends with the line
    // before.
    virtual bool writeLine(std::string_view line, std::string& problem) = 0;
};

enum class LineFileMode {
    New,      // refuse a file that exists
    Replace,  // an existing file is emptied
};

// Creates the file at `path`; null, with why in `problem` (and `exists` set
// when a file of that name is in the way in New mode), on failure.
std::unique_ptr<LineFile> CreateLineFile(const std::string& path, LineFileMode mode, std::string& problem,
                                         bool& exists);
// The process's standard output: a write to a reader that has gone fails
// instead of ending the process.
std::unique_ptr<LineFile> StandardOutputLineFile();

}  // namespace qzdev::platform
