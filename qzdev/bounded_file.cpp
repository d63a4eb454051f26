/*
 * Reads a stream or file into a string in chunks and gives up once the content would pass the
 * caller's limit. The file reader turns each failure into a reason and leaves the content empty.
 */
#include "bounded_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace qzdev {

bool ReadBoundedStream(std::istream& in, size_t limit, std::string& content) {
    content.clear();
    std::streambuf* buffer = in.rdbuf();
    if (buffer == nullptr) return false;
    char chunk[64 * 1024];
    for (;;) {
        const std::streamsize got = buffer->sgetn(chunk, sizeof chunk);
        if (got <= 0) return true;
        const auto size = static_cast<size_t>(got);
        // The content never exceeds the limit, so the subtraction cannot wrap. With limit 100000,
        // a first chunk of 65536 leaves 34464; a longer second chunk is cut there and fails, while
        // exactly 34464 passes.
        if (size > limit - content.size()) {
            content.append(chunk, limit - content.size());
            return false;
        }
        content.append(chunk, size);
    }
}

bool ReadBoundedFile(const std::string& path, size_t limit, const char* what, std::string& content,
                     std::string& reason) {
    content.clear();
    std::error_code status;
    // Checked first because some platforms let a directory be opened as a stream. If the check
    // itself fails, the open below reports the cause.
    if (std::filesystem::is_directory(path, status)) {
        reason = "is a directory, not a file";
        return false;
    }
    // Cleared so that an older error is not reported as the cause.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int cause = errno;
        reason = std::string("cannot open: ") + std::strerror(cause ? cause : ENOENT);
        return false;
    }
    try {
        // Room for the whole file at once, so that a large one is not copied
        // as it grows; the size is only a hint, the read decides.
        const uintmax_t size = std::filesystem::file_size(path, status);
        if (!status && size <= limit) content.reserve(static_cast<size_t>(size));
        if (!ReadBoundedStream(in, limit, content)) {
            content.clear();
            reason = "larger than " + SizeText(limit) + ", the limit for " + what;
            return false;
        }
    } catch (const std::exception&) {
        // Running out of memory while reserving or appending also ends here.
        content.clear();
        reason = "cannot read";
        return false;
    }
    return true;
}

std::string SizeText(size_t bytes) {
    constexpr size_t kMiB = 1024 * 1024;
    // Only whole multiples are shortened: 1572864 stays "1572864 bytes".
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace qzdev
