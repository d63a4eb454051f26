// A copy of the sysfs fixture tree (tests/data/sysfs) in a temporary
// directory, with the symlinks of a real /sys added: class/hidraw/hidrawN
// to the node's directory, and each node's `device` to its HID device.
// Also a fake /dev beside it. Units can be pulled and plugged in again.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scratch_folder.h"

namespace qzdev::test {

class FakeSysfs {
public:
    FakeSysfs() {
        namespace fs = std::filesystem;
        fs::create_directories(sys() / "class/hidraw");
        fs::create_directories(dev());
        fs::copy(fs::path(QZDEV_TEST_DATA_DIR) / "sysfs/devices", sys() / "devices", fs::copy_options::recursive);
        linkNodes(sys() / "devices");
    }
    FakeSysfs(const FakeSysfs&) = delete;
    FakeSysfs& operator=(const FakeSysfs&) = delete;

    std::filesystem::path sys() const { return base_.path() / "sys"; }
    std::filesystem::path dev() const { return base_.path() / "dev"; }

    // A unit pulled, as the kernel shows it: the HID device behind the node
    // (with the node) and the node's class entry are gone.
    void pull(const std::string& hidrawName) {
        namespace fs = std::filesystem;
        const fs::path entry = sys() / "class/hidraw" / hidrawName;
        const fs::path hidDevice = fs::canonical(entry).parent_path().parent_path();
        fs::remove(entry);
        fs::remove_all(hidDevice);
    }

    // The fixture's HID device `hidDevice` (a path below sysfs/, as in
    // tests/data/sysfs) plugged in again on its port, under the new sysfs
    // name the kernel gives every HID device it adds; its hidraw node keeps
    // its name and number, as the kernel hands out the lowest free one.
    // Returns the node's directory, relative to the root.
    std::string plug(const std::string& hidDevice, const std::string& newName) {
        namespace fs = std::filesystem;
        const fs::path source = fs::path(QZDEV_TEST_DATA_DIR) / "sysfs" / hidDevice;
        const fs::path target = sys() / fs::path(hidDevice).parent_path() / newName;
        fs::copy(source, target, fs::copy_options::recursive);
        const fs::path node = linkNodes(target);
        return fs::relative(node, sys()).string();
    }

private:
    // The class entries and `device` links of the hidraw nodes below `top`;
    // returns the last node linked.
    std::filesystem::path linkNodes(const std::filesystem::path& top) {
        namespace fs = std::filesystem;
        fs::path last;
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            if (!entry.is_directory() || entry.path().parent_path().filename() != "hidraw") continue;
            const fs::path node = entry.path();
            fs::create_directory_symlink(fs::relative(node, sys() / "class/hidraw"),
                                         sys() / "class/hidraw" / node.filename());
            const fs::path hidDevice = node.parent_path().parent_path();
            fs::create_directory_symlink(fs::path("../../..") / hidDevice.filename(), node / "device");
            last = node;
        }
        return last;
    }

    ScratchFolder base_;  // the tree goes with it
};

}  // namespace qzdev::test
