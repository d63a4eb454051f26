// Read access to a sysfs tree below a root directory ("/sys" on a running
// system; a fixture tree in tests). Paths given to and returned by it are
// relative to the root, e.g. "class/hidraw" or "devices/pci0000:00/...".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qzdev::platform::linux_hid {

class SysfsRoot {
public:
    explicit SysfsRoot(std::string root = "/sys");

    const std::string& root() const { return root_; }

    // Entry names of a directory, sorted; empty when it cannot be listed.
    std::vector<std::string> list(const std::string& dir) const;
    // The whole text of an attribute or uevent file (capped at 64 KiB);
    // nullopt when it cannot be read.
    std::optional<std::string> read(const std::string& file) const;
    // The attribute's text without its trailing newline.
    std::optional<std::string> readAttribute(const std::string& file) const;
    // The canonical path of `path` with every symlink followed, relative to
    // the root; nullopt when it does not exist or leads outside the root.
    std::optional<std::string> resolve(const std::string& path) const;

private:
    std::string absolute(const std::string& path) const;

    std::string root_;
};

// The directory part of a relative path ("a/b/c" -> "a/b", "a" -> "").
std::string ParentDir(const std::string& path);
// The last component ("a/b/c" -> "c").
std::string BaseName(const std::string& path);

}  // namespace qzdev::platform::linux_hid
