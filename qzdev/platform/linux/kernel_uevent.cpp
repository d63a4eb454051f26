/*
 * Listens on a netlink socket for the kernel's device messages and turns those about hidraw nodes
 * into notices. OpenKernelNoticeSource binds the socket and hands it to a source object, whose
 * receive() drains it and passes each intact message to ParseKernelMessage. That parser checks the
 * sender and cross-checks the header against the keys, dropping what does not fit. Lost or cut
 * messages are not recovered here: receive() returns false, and the watcher answers with a rescan.
 */
#include "platform/linux/kernel_uevent.h"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/debug_log.h"
#include "platform/linux/uevent.h"

namespace qzdev::platform::linux_hid {

namespace {

// nl_groups is a bit mask, so this value joins multicast group 1, where the kernel itself sends;
// udev sends its own messages to a different group.
constexpr uint32_t kKernelGroup = 1;
// The kernel builds a message in a buffer of 2048 bytes of keys plus the
// header; anything this long is not one of its messages.
constexpr size_t kMaxMessage = 8192;
// Asked for so that a burst (a hub with many units plugged at once) fits.
constexpr int kReceiveBuffer = 1 << 20;

// A hidraw notice with Other still makes the watcher scan, but the tracker matches only Add and
// Remove notices against its nodes.
DeviceNotice::Action ActionOf(std::string_view action) {
    if (action == "add") return DeviceNotice::Action::Add;
    if (action == "remove") return DeviceNotice::Action::Remove;
    return DeviceNotice::Action::Other;  // change, bind, unbind, move, ...
}

// Owns the descriptor and closes it on destruction; copying is disabled because a second owner
// would close it twice.
class KernelNoticeSource final : public NoticeSource {
public:
    explicit KernelNoticeSource(int fd) : fd_(fd) {}
    ~KernelNoticeSource() override { close(fd_); }
    KernelNoticeSource(const KernelNoticeSource&) = delete;
    KernelNoticeSource& operator=(const KernelNoticeSource&) = delete;

    const char* name() const override { return "kernel"; }
    int descriptor() const override { return fd_; }

    // Reads until the socket is empty. The result is false if anything was dropped or cut on the
    // way, yet the notices that did arrive are still in `out`, so the caller should use both.
    bool receive(std::vector<DeviceNotice>& out) override {
        bool complete = true;
        for (;;) {
            std::array<char, kMaxMessage> buffer;
            sockaddr_nl sender{};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
            iovec io{buffer.data(), buffer.size()};
            // Rebuilt for each message, because recvmsg overwrites the name length, control length
            // and flags.
            msghdr header{};
            header.msg_name = &sender;
            header.msg_namelen = sizeof sender;
            header.msg_iov = &io;
            header.msg_iovlen = 1;
            header.msg_control = control;
            header.msg_controllen = sizeof control;
            const ssize_t got = recvmsg(fd_, &header, MSG_DONTWAIT);
            if (got < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) return complete;
                // The error is reported once and the messages still queued remain readable, so the
                // loop goes on and only remembers the gap.
                if (errno == ENOBUFS) {  // the kernel dropped messages for us
                    complete = false;
                    continue;
                }
                DebugLog("kernel uevent socket: %s", std::strerror(errno));
                return false;
            }
            if ((header.msg_flags & MSG_TRUNC) || header.msg_namelen != sizeof sender) {
                complete = false;
                continue;
            }
            KernelMessage message;
            message.senderPortId = sender.nl_pid;
            for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
                    c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
                    ucred credentials;
                    // Copied out rather than read through a cast, since CMSG_DATA does not promise
                    // suitable alignment.
                    std::memcpy(&credentials, CMSG_DATA(c), sizeof credentials);
                    message.senderUid = credentials.uid;
                }
            }
            // This view points into the loop's buffer, so it is good for this pass only; the
            // notice holds its own strings.
            message.payload = std::string_view(buffer.data(), static_cast<size_t>(got));
            std::optional<DeviceNotice> notice = ParseKernelMessage(message);
            if (notice && notice->subsystem == "hidraw") out.push_back(std::move(*notice));
        }
    }

private:
    const int fd_;
};

}  // namespace

// Expects "add@/devices/x/hidraw3", a NUL, then KEY=value strings. With '@' at 3, the action is
// "add" and the path starts at 4. A sender uid that is absent is accepted, but one that is present
// must be 0.
std::optional<DeviceNotice> ParseKernelMessage(const KernelMessage& message) {
    if (message.senderPortId != 0) return std::nullopt;
    if (message.senderUid && *message.senderUid != 0) return std::nullopt;
    const std::string_view payload = message.payload;
    if (payload.size() > kMaxMessage || payload.substr(0, 7) == "libudev") return std::nullopt;

    const size_t headerEnd = payload.find('\0');
    if (headerEnd == std::string_view::npos) return std::nullopt;
    const std::string_view header = payload.substr(0, headerEnd);
    const size_t at = header.find('@');
    if (at == std::string_view::npos || at == 0) return std::nullopt;
    const std::string_view action = header.substr(0, at);
    const std::string_view devPath = header.substr(at + 1);
    if (devPath.size() < 2 || devPath.front() != '/') return std::nullopt;

    const Uevent keys = Uevent::Parse(payload.substr(headerEnd + 1));
    // get() yields nullopt for a missing key, which compares unequal, so this also rejects
    // messages lacking ACTION or DEVPATH.
    if (keys.get("ACTION") != action || keys.get("DEVPATH") != devPath) return std::nullopt;
    const std::optional<std::string> subsystem = keys.get("SUBSYSTEM");
    if (!subsystem || subsystem->empty()) return std::nullopt;

    DeviceNotice notice;
    notice.action = ActionOf(action);
    // Without the leading slash the path has the same form as HidrawNode::sysfsDir, with which the
    // tracker compares it for equality.
    notice.devPath = std::string(devPath.substr(1));
    notice.subsystem = *subsystem;
    return notice;
}

std::unique_ptr<NoticeSource> OpenKernelNoticeSource() {
    const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) {
        DebugLog("kernel uevent socket: %s", std::strerror(errno));
        return nullptr;
    }
    // nl_pid stays 0, which lets the kernel choose a unique port ID for this socket.
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kKernelGroup;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        DebugLog("kernel uevent socket: bind: %s", std::strerror(errno));
        close(fd);
        return nullptr;
    }
    // Best effort: without credentials the sender's port still tells, and
    // the default buffer holds a few dozen messages.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    return std::make_unique<KernelNoticeSource>(fd);
}

}  // namespace qzdev::platform::linux_hid
