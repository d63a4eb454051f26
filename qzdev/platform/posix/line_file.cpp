/*
 * Writes lines straight to a descriptor, with no buffer of its own in between. Both factories
 * return the same class and differ in ownership: a file opened by path is closed with the object,
 * standard output is left open. A line that fails part-way is cut off again where the descriptor
 * is a regular file, so that the file ends on a whole line.
 */
#include "platform/line_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/standard_output.h"

namespace qzdev::platform {

namespace {

class DescriptorLineFile final : public LineFile {
public:
    DescriptorLineFile(int fd, bool owned) : fd_(fd), owned_(owned) {
        struct stat st {};
        regular_ = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    }
    ~DescriptorLineFile() override {
        if (owned_) close(fd_);
    }

    bool writeLine(std::string_view line, std::string& problem) override {
        // Where the line starts, to cut a partial write back to (regular
        // files only: a pipe or terminal takes a line whole or fails).
        const off_t start = regular_ ? lseek(fd_, 0, SEEK_CUR) : -1;
        size_t written = 0;
        while (written < line.size()) {
            const ssize_t n = write(fd_, line.data() + written, line.size() - written);
            if (n > 0) {
                written += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // A write that returns 0 sets no errno, so it is reported as a full disk instead of
            // being tried forever.
            const int error = n < 0 ? errno : ENOSPC;
            problem = std::strerror(error);
            if (written > 0 && start >= 0) {
                // For a line begun at offset 500 that fails after 60 bytes, the file is cut back
                // to 500. ftruncate() does not move the offset, so it is set back too; otherwise
                // the next line would leave a gap.
                if (ftruncate(fd_, start) != 0 || lseek(fd_, start, SEEK_SET) < 0)
                    problem += " (and the partial line could not be cut off)";
            }
            return false;
        }
        return true;
    }

private:
    const int fd_;
    const bool owned_;
    bool regular_ = false;
};

}  // namespace

std::unique_ptr<LineFile> CreateLineFile(const std::string& path, LineFileMode mode, std::string& problem,
                                         bool& exists) {
    exists = false;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == LineFileMode::New ? O_EXCL : O_TRUNC);
    int fd;
    do {
        fd = open(path.c_str(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Only O_EXCL makes open() fail with EEXIST, so `exists` can become true in New mode
        // alone.
        exists = errno == EEXIST;
        problem = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<DescriptorLineFile>(fd, true);
}

std::unique_ptr<LineFile> StandardOutputLineFile() {
    // The writing thread gets a failed write, not the broken-pipe signal.
    KeepBrokenPipeFromThisThread();
    return std::make_unique<DescriptorLineFile>(STDOUT_FILENO, false);
}

}  // namespace qzdev::platform
