// A copy of the sysfs fixture tree (tests/data/sysfs) in a temporary
// directory, with the symlinks of a real /sys added: class/hidraw/hidrawN
// to the node's directory, and each node's `device` to its HID device.
// Also a fake /dev beside it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace qzdev::test {

class FakeSysfs {
public:
    FakeSysfs() {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "qzdev-sysfs-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        base_ = pattern;
        fs::create_directories(sys() / "class/hidraw");
        fs::create_directories(dev());
        fs::copy(fs::path(QZDEV_TEST_DATA_DIR) / "sysfs/devices", sys() / "devices",
                 fs::copy_options::recursive);
        for (const auto& entry : fs::recursive_directory_iterator(sys() / "devices")) {
            if (!entry.is_directory() || entry.path().parent_path().filename() != "hidraw") continue;
            const fs::path node = entry.path();
            fs::create_directory_symlink(fs::relative(node, sys() / "class/hidraw"),
                                         sys() / "class/hidraw" / node.filename());
            const fs::path hidDevice = node.parent_path().parent_path();
            fs::create_directory_symlink(fs::path("../../..") / hidDevice.filename(), node / "device");
        }
    }
    ~FakeSysfs() { std::filesystem::remove_all(base_); }
    FakeSysfs(const FakeSysfs&) = delete;
    FakeSysfs& operator=(const FakeSysfs&) = delete;

    std::filesystem::path sys() const { return base_ / "sys"; }
    std::filesystem::path dev() const { return base_ / "dev"; }

private:
    std::filesystem::path base_;
};

}  // namespace qzdev::test
