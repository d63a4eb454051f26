/*
 * Finds a hidraw node by scanning sysfs for matching uevent values, and waits for one to come or
 * go. The netlink messages serve only as a wake-up: their content is dropped and each look is a
 * fresh scan. The constructor keeps a socket failure as text, so ask ready() before waitFor().
 */
#include "hidraw_nodes.h"

#include <dirent.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qzdev::vmtest {

namespace {

// A file that cannot be opened reads as empty, so a node removed during the scan does not stop it.
std::string ReadFile(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of KEY in uevent text ("KEY=value" lines); empty when absent.
std::string UeventValue(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    std::string line;
    // The '=' is part of the comparison, so a longer key with the same start does not match:
    // HID_ID compares 7 characters and returns the rest.
    while (std::getline(lines, line))
        if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
    return {};
}

}  // namespace

std::string FindHidrawNode(const HidIdentity& id) {
    DIR* dir = opendir("/sys/class/hidraw");
    if (dir == nullptr) return {};
    std::string found;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, 6, "hidraw") != 0) continue;
        const std::string uevent = ReadFile("/sys/class/hidraw/" + name + "/device/uevent");
        if (UeventValue(uevent, "HID_ID") == id.hidId && UeventValue(uevent, "HID_PHYS") == id.phys &&
            UeventValue(uevent, "HID_UNIQ") == id.uniq) {
            found = name;
            break;
        }
    }
    closedir(dir);
    return found;
}

HidrawNodeWatch::HidrawNodeWatch() {
    // Non-blocking, because waitFor() drains until nothing is left and would otherwise hang there
    // past its timeout.
    fd_ = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (fd_ < 0) {
        error_ = std::string("uevent socket: ") + std::strerror(errno);
        return;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1;  // the kernel's own messages
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
        error_ = std::string("bind uevent socket: ") + std::strerror(errno);
        close(fd_);
        fd_ = -1;
    }
}

HidrawNodeWatch::~HidrawNodeWatch() {
    if (fd_ >= 0) close(fd_);
}

bool HidrawNodeWatch::ready(std::string& error) const {
    error = error_;
    return fd_ >= 0;
}

bool HidrawNodeWatch::waitFor(const HidIdentity& id, bool present, std::chrono::milliseconds timeout,
                              std::string& node) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char message[8192];
    // ENOBUFS means messages were lost to a full queue, which does no harm since the scan follows
    // anyway.
    for (;;) {
        // Drain what has come, then look: a change after the look wakes the poll.
        while (recv(fd_, message, sizeof message, 0) > 0 || errno == ENOBUFS) {
        }
        node = FindHidrawNode(id);
        if (node.empty() != present) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Checked after the look, so even a zero timeout scans once.
        if (left.count() <= 0) return false;
        pollfd fds{fd_, POLLIN, 0};
        if (poll(&fds, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    }
}

}  // namespace qzdev::vmtest
