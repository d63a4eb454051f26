// Reading a whole input file with a bound on its size, for the inputs that
// a user names (recordings, descriptor files): a device node that never ends
// (/dev/zero) or a file far larger than any such input is refused with the
// limit named, instead of growing the process until it dies.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace qzdev {

// A recording of many hours of input is some megabytes.
inline constexpr size_t kMaxRecordingFileBytes = 64 * 1024 * 1024;

// Reads all of `in` into `content`. False when it holds more than `limit`
// bytes (`content` then holds the first `limit`) or cannot be read.
bool ReadBoundedStream(std::istream& in, size_t limit, std::string& content);

// Reads the file at `path` whole. False, with `reason` filled ("cannot open:
// <why>", "is a directory, not a file", "larger than 64 MiB, the limit for
// <what>"), when it cannot be had.
bool ReadBoundedFile(const std::string& path, size_t limit, const char* what, std::string& content,
                     std::string& reason);

// "64 MiB", "4096 bytes": a limit as a message gives it.
std::string SizeText(size_t bytes);

}  // namespace qzdev
