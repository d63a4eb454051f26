// The kernel's own device events: the uevent netlink socket
// (NETLINK_KOBJECT_UEVENT, multicast group 1). It needs no udev daemon, so
// it works where none runs (containers, minimal systems), but its messages
// come before udev has set a node up. Each message is
// "ACTION@DEVPATH\0KEY=VALUE\0KEY=VALUE\0...".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/linux/notice_source.h"

namespace qzdev::platform::linux_hid {

// One datagram as received, with what the socket says about its sender.
struct KernelMessage {
    uint32_t senderPortId = 0;          // the sender's netlink port: 0 is the kernel
    std::optional<uint32_t> senderUid;  // from the credentials passed with it, when any
    std::string_view payload;
};

// The notice a message carries, or nullopt when it is not to be believed or
// not understood: a sender other than the kernel (any process can send to
// the group's listeners only through the kernel, which stamps its port),
// credentials of a user other than root, a message of udev's own format
// ("libudev" first), a header that is not ACTION@DEVPATH or keys that
// contradict it, no SUBSYSTEM.
std::optional<DeviceNotice> ParseKernelMessage(const KernelMessage& message);

}  // namespace qzdev::platform::linux_hid
