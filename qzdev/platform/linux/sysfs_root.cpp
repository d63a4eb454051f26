/*
 * Maps paths relative to a root onto the file system and maps canonical paths back. The
 * constructor fixes root_ once, resolved where possible and without a trailing slash; absolute()
 * prefixes it for list(), read() and resolve(), and resolve() strips it again. Nothing read is
 * cached, so a later call can see a changed tree.
 */
#include "platform/linux/sysfs_root.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace qzdev::platform::linux_hid {

namespace {

// sysfs attributes are at most a page; uevent files are a few hundred bytes.
constexpr size_t kMaxFileSize = 64 * 1024;

// realpath() allocates its result with malloc(), hence the free() deleter. An empty string means
// that the path could not be resolved.
std::string Canonical(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

SysfsRoot::SysfsRoot(std::string root) {
    // Compare resolved paths against the resolved root, so a root reached
    // through a symlink (a temporary directory, say) still contains them.
    const std::string canonical = Canonical(root);
    root_ = canonical.empty() ? std::move(root) : canonical;
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::string SysfsRoot::absolute(const std::string& path) const {
    if (path.empty()) return root_;
    // A root of "/" already ends in the separator: "class" becomes "/class", not "//class".
    return root_ == "/" ? "/" + path : root_ + "/" + path;
}

std::vector<std::string> SysfsRoot::list(const std::string& dir) const {
    std::vector<std::string> names;
    DIR* d = opendir(absolute(dir).c_str());
    if (!d) return names;
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> SysfsRoot::read(const std::string& file) const {
    const int fd = open(absolute(file).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char chunk[4096];
    for (;;) {
        // A read may return less than was asked for, so only 0 ends the file; a read interrupted
        // by a signal is repeated.
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        text.append(chunk, static_cast<size_t>(got));
        if (text.size() >= kMaxFileSize) {
            text.resize(kMaxFileSize);
            break;
        }
    }
    close(fd);
    return text;
}

std::optional<std::string> SysfsRoot::readAttribute(const std::string& file) const {
    std::optional<std::string> text = read(file);
    if (text && !text->empty() && text->back() == '\n') text->pop_back();
    return text;
}

std::optional<std::string> SysfsRoot::resolve(const std::string& path) const {
    const std::string canonical = Canonical(absolute(path));
    if (canonical.empty()) return std::nullopt;
    if (root_ == "/") return canonical.substr(1);
    if (canonical == root_) return std::string();
    // The separator check keeps out siblings that share the prefix: with root "/tmp/sys",
    // "/tmp/sysfs/a" has 'f' at index 8. The index is in range, since a path equal to the root has
    // returned above.
    if (canonical.compare(0, root_.size(), root_) != 0 || canonical[root_.size()] != '/') return std::nullopt;
    return canonical.substr(root_.size() + 1);
}

std::string ParentDir(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace qzdev::platform::linux_hid
