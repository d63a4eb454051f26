// The kernel's uevent messages: which are believed, and what they say.
#include "platform/linux/kernel_uevent.h"

#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace qzdev::platform::linux_hid {
namespace {

using namespace std::string_literals;

// Written with the leading slash of a kernel DEVPATH; notices carry the path without it, hence the
// substr(1) in the checks.
const std::string kNode = "/devices/virtual/misc/uhid/0003:FFFF:0064.0009/hidraw/hidraw3";

// A message in the kernel's form: "ACTION@DEVPATH", then KEY=VALUE fields,
// each ended by a NUL.
std::string Message(const std::string& header, const std::vector<std::string>& keys) {
    // The NUL is added as a char. As the literal "\0" it would count as an empty C string and add
    // nothing.
    std::string text = header + '\0';
    for (const std::string& key : keys) text += key + '\0';
    return text;
}

// Action and path stand both in the header and in their own fields, and the parser wants the two
// to agree, so both are built from the same values.
std::string HidrawMessage(const std::string& action) {
    return Message(action + "@" + kNode, {"ACTION=" + action, "DEVPATH=" + kNode, "SUBSYSTEM=hidraw", "MAJOR=245",
                                          "MINOR=3", "DEVNAME=hidraw3", "SEQNUM=4711"});
}

TEST(KernelUevent, BelievesOnlyWellFormedMessagesFromTheKernel) {
    struct Case {
        const char* name;
        uint32_t port;
        std::optional<uint32_t> uid;
        std::string payload;
        bool believed;
    };
    const std::string add = HidrawMessage("add");
    // Port 0 marks the kernel. Missing credentials are accepted, but a uid other than 0 is not.
    // Most rejected rows change one thing against the accepted message, so a row that fails points
    // to the check concerned. The s suffix on "libudev\0" keeps its NUL in the string.
    const Case cases[] = {
        {"the kernel, with root's credentials", 0, 0u, add, true},
        {"the kernel, without credentials", 0, std::nullopt, add, true},
        {"a process's port", 4242, 0u, add, false},
        {"credentials of another user", 0, 1000u, add, false},
        {"udev's own format", 0, 0u, "libudev\0"s + add, false},
        {"no header", 0, 0u, Message("ACTION=add", {"DEVPATH=" + kNode, "SUBSYSTEM=hidraw"}), false},
        {"header without a path", 0, 0u, Message("add@", {"ACTION=add", "DEVPATH=", "SUBSYSTEM=hidraw"}), false},
        {"relative path", 0, 0u, Message("add@devices/x", {"ACTION=add", "DEVPATH=devices/x", "SUBSYSTEM=hidraw"}),
         false},
        {"no field ends the header", 0, 0u, "add@" + kNode, false},
        {"ACTION disagrees with the header", 0, 0u,
         Message("add@" + kNode, {"ACTION=remove", "DEVPATH=" + kNode, "SUBSYSTEM=hidraw"}), false},
        {"DEVPATH disagrees with the header", 0, 0u,
         Message("add@" + kNode, {"ACTION=add", "DEVPATH=/devices/other", "SUBSYSTEM=hidraw"}), false},
        {"no SUBSYSTEM", 0, 0u, Message("add@" + kNode, {"ACTION=add", "DEVPATH=" + kNode}), false},
        {"empty", 0, 0u, "", false},
        {"longer than any message of the kernel", 0, 0u, add + std::string(8192, 'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto notice = ParseKernelMessage(KernelMessage{c.port, c.uid, c.payload});
        ASSERT_EQ(notice.has_value(), c.believed);
        // A rejected message has no notice to look into; the checks below would dereference an
        // empty optional.
        if (!notice) continue;
        EXPECT_EQ(notice->action, DeviceNotice::Action::Add);
        EXPECT_EQ(notice->devPath, kNode.substr(1));  // relative to the sysfs root
        EXPECT_EQ(notice->subsystem, "hidraw");
    }
}

TEST(KernelUevent, ReadsTheAction) {
    // Actions other than add and remove still give a notice, marked Other, rather than being
    // rejected as malformed.
    const std::pair<const char*, DeviceNotice::Action> cases[] = {
        {"add", DeviceNotice::Action::Add},      {"remove", DeviceNotice::Action::Remove},
        {"change", DeviceNotice::Action::Other}, {"bind", DeviceNotice::Action::Other},
        {"unbind", DeviceNotice::Action::Other},
    };
    for (const auto& [action, expected] : cases) {
        const std::string payload = HidrawMessage(action);
        const auto notice = ParseKernelMessage(KernelMessage{0, 0u, payload});
        ASSERT_TRUE(notice) << action;
        EXPECT_EQ(notice->action, expected) << action;
    }
}

// A process that may send to the kernel's group (root may) cannot pass for
// the kernel: the socket names its port.
TEST(KernelUevent, SourceDropsWhatAProcessSendsToTheGroup) {
    // Opened before anything is sent, since a multicast message reaches only sockets that have
    // already joined the group.
    const std::unique_ptr<NoticeSource> source = OpenKernelNoticeSource();
    if (!source) GTEST_SKIP() << "no kernel uevent socket here";
    const int sender = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    ASSERT_GE(sender, 0);
    sockaddr_nl to{};
    to.nl_family = AF_NETLINK;
    // A bit mask, not a group number: bit 0 stands for group 1, where the kernel sends its
    // uevents.
    to.nl_groups = 1;
    // The same text is believed from port 0 in the first test, so its form cannot be why it is
    // dropped here.
    const std::string forged = HidrawMessage("add");
    const ssize_t sent = sendto(sender, forged.data(), forged.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // Saved at once, because close may overwrite errno before the skip message uses it.
    const int error = errno;
    close(sender);
    if (sent < 0) GTEST_SKIP() << "this process may not send to the group: " << std::strerror(error);
    // Delivery to the group's listeners is done by the time sendto returns.
    pollfd p{source->descriptor(), POLLIN, 0};
    // Something must be waiting in the source; otherwise the loop below could pass merely because
    // nothing had arrived.
    ASSERT_EQ(poll(&p, 1, 0), 1);
    std::vector<DeviceNotice> notices;
    // A dropped message is not a failure of the source, so receive still returns true.
    EXPECT_TRUE(source->receive(notices));
    // Real uevents may arrive during the test, so the list need not be empty; only the path sent
    // above must be absent.
    for (const DeviceNotice& notice : notices) EXPECT_NE(notice.devPath, kNode.substr(1));
}

}  // namespace
}  // namespace qzdev::platform::linux_hid
