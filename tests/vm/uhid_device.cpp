/*
 * Plays the device side of a HID device over /dev/uhid. The test's thread writes create, destroy
 * and input events, while a service thread started by begin() reads the kernel's requests, logs
 * them and writes the replies. The two threads share the logs under mutex_, and changed_ wakes a
 * test that waits for reports. begin() must come before create(), which needs the open descriptor
 * and a thread to answer what the kernel asks. After destroy(), create() may be called again on
 * the same descriptor to bring the device back.
 */
#include "uhid_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qzdev::vmtest {

namespace {

// Copies text into a fixed kernel field, always zero-terminated.
template <size_t N>
void CopyField(__u8 (&field)[N], const std::string& text) {
    // One byte is kept for the zero: a text of 70 characters in a 64-byte field is cut to 63.
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

// Reads errno, so it must be called before another call can change it.
std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

UhidDevice::UhidDevice(UhidDeviceParams params) : params_(std::move(params)) {}

// The stop event wakes the service thread from its endless poll. The descriptors are closed after
// the join, because the thread uses both until it returns.
UhidDevice::~UhidDevice() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        (void)!write(stopFd_, &one, sizeof one);
        thread_.join();
    }
    // Closing /dev/uhid destroys a device that is still there.
    if (fd_ >= 0) close(fd_);
    if (stopFd_ >= 0) close(stopFd_);
}

HidIdentity UhidDevice::identity() const {
    char hidId[32];
    // For bus 3, vendor 0x12AB and product 0x34 this gives "0003:000012AB:00000034", the form of
    // the kernel's HID_ID.
    std::snprintf(hidId, sizeof hidId, "%04X:%08X:%08X", params_.bus, params_.vendor, params_.product);
    // The kernel keeps at most 63 bytes of each.
    return {hidId, params_.phys.substr(0, 63), params_.uniq.substr(0, 63)};
}

bool UhidDevice::begin(std::string& error) {
    fd_ = open("/dev/uhid", O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        error = Errno("open /dev/uhid");
        return false;
    }
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // On this failure fd_ stays open until the destructor closes it.
    if (stopFd_ < 0) {
        error = Errno("eventfd");
        return false;
    }
    thread_ = std::thread([this] { serve(); });
    return true;
}

// Called from the test's thread and from the service thread. It takes no lock, as it uses just its
// arguments and fd_, which begin() sets before the thread starts. One write carries one whole
// event.
bool UhidDevice::writeEvent(const uhid_event& event, std::string& error) {
    ssize_t n;
    do {
        n = write(fd_, &event, sizeof event);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        error = Errno("write /dev/uhid");
        return false;
    }
    if (static_cast<size_t>(n) != sizeof event) {
        error = "short write to /dev/uhid";
        return false;
    }
    return true;
}

bool UhidDevice::create(std::string& error) {
    if (params_.descriptor.empty() || params_.descriptor.size() > HID_MAX_DESCRIPTOR_SIZE) {
        error = "descriptor of " + std::to_string(params_.descriptor.size()) + " bytes";
        return false;
    }
    // The event holds a data area of several kilobytes, so it lives on the heap; make_unique also
    // zeroes it, so fields not set here go out as zero.
    auto event = std::make_unique<uhid_event>();
    event->type = UHID_CREATE2;
    uhid_create2_req& req = event->u.create2;
    CopyField(req.name, params_.name);
    CopyField(req.phys, params_.phys);
    CopyField(req.uniq, params_.uniq);
    req.rd_size = static_cast<__u16>(params_.descriptor.size());
    req.bus = params_.bus;
    req.vendor = params_.vendor;
    req.product = params_.product;
    req.version = params_.version;
    req.country = 0;
    std::memcpy(req.rd_data, params_.descriptor.data(), params_.descriptor.size());
    return writeEvent(*event, error);
}

bool UhidDevice::destroy(std::string& error) {
    auto event = std::make_unique<uhid_event>();
    event->type = UHID_DESTROY;
    return writeEvent(*event, error);
}

bool UhidDevice::sendInput(std::span<const uint8_t> report, std::string& error) {
    // Keeps the copy below within the event's data array; a report of exactly UHID_DATA_MAX bytes
    // still passes.
    if (report.size() > UHID_DATA_MAX) {
        error = "input report of " + std::to_string(report.size()) + " bytes";
        return false;
    }
    auto event = std::make_unique<uhid_event>();
    event->type = UHID_INPUT2;
    event->u.input2.size = static_cast<__u16>(report.size());
    std::copy(report.begin(), report.end(), event->u.input2.data);
    return writeEvent(*event, error);
}

std::vector<UhidReceived> UhidDevice::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<uint8_t> UhidDevice::featureGetsAsked() const {
    std::lock_guard lock(mutex_);
    return getsAsked_;
}

void UhidDevice::clearLog() {
    std::lock_guard lock(mutex_);
    received_.clear();
    getsAsked_.clear();
}

// A count of 0, or one already reached, returns true without waiting. Reports count from the last
// clearLog().
bool UhidDevice::waitReceived(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

// Runs on the service thread until the stop event.
void UhidDevice::serve() {
    auto event = std::make_unique<uhid_event>();
    for (;;) {
        pollfd fds[2] = {{stopFd_, POLLIN, 0}, {fd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Checked first, so a stop wins over requests still waiting.
        if (fds[0].revents != 0) return;
        if ((fds[1].revents & POLLIN) == 0) continue;
        // Clears the last event, so that a shorter one leaves none of its bytes behind.
        std::memset(event.get(), 0, sizeof *event);
        const ssize_t n = read(fd_, event.get(), sizeof *event);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // The cast keeps the comparison signed: a failed read gives -1, which would otherwise
        // count as a huge size and pass.
        if (n < static_cast<ssize_t>(sizeof event->type)) return;
        handle(*event);
    }
}

// Runs on the service thread. The kernel waits (up to 5 s) for the reply to
// a GET or SET, with the library's ioctl blocked meanwhile.
void UhidDevice::handle(const uhid_event& event) {
    std::string ignored;
    switch (event.type) {
    case UHID_GET_REPORT: {
        const uhid_get_report_req& req = event.u.get_report;
        auto reply = std::make_unique<uhid_event>();
        reply->type = UHID_GET_REPORT_REPLY;
        // The kernel matches a reply to its request by this id.
        reply->u.get_report_reply.id = req.id;
        // Read without the lock, because params_ does not change after construction.
        const auto found = params_.featureReplies.find(req.rnum);
        if (req.rtype == UHID_FEATURE_REPORT && found != params_.featureReplies.end() &&
            found->second.size() <= UHID_DATA_MAX) {
            reply->u.get_report_reply.err = 0;
            reply->u.get_report_reply.size = static_cast<__u16>(found->second.size());
            std::copy(found->second.begin(), found->second.end(), reply->u.get_report_reply.data);
        } else {
            reply->u.get_report_reply.err = EIO;
        }
        {
            // Logged before the reply goes out: the reply ends the library's blocked call, and a
            // test that looks right after it must find the request here. The lock is released
            // before the write.
            std::lock_guard lock(mutex_);
            getsAsked_.push_back(req.rnum);
        }
        writeEvent(*reply, ignored);
        changed_.notify_all();
        break;
    }
    case UHID_SET_REPORT: {
        const uhid_set_report_req& req = event.u.set_report;
        const size_t size = std::min<size_t>(req.size, UHID_DATA_MAX);
        {
            // Stored before the reply for the same reason as a GET. A SET of another type than
            // feature is logged as an output report.
            std::lock_guard lock(mutex_);
            received_.push_back(
                {req.rtype == UHID_FEATURE_REPORT ? UhidReceived::Kind::Feature : UhidReceived::Kind::Output,
                 std::vector<uint8_t>(req.data, req.data + size)});
        }
        auto reply = std::make_unique<uhid_event>();
        reply->type = UHID_SET_REPORT_REPLY;
        reply->u.set_report_reply.id = req.id;
        reply->u.set_report_reply.err = 0;
        writeEvent(*reply, ignored);
        changed_.notify_all();
        break;
    }
    // The kernel expects no reply to this event, so it is just logged.
    case UHID_OUTPUT: {
        const uhid_output_req& req = event.u.output;
        const size_t size = std::min<size_t>(req.size, UHID_DATA_MAX);
        {
            std::lock_guard lock(mutex_);
            received_.push_back({UhidReceived::Kind::Output, std::vector<uint8_t>(req.data, req.data + size)});
        }
        changed_.notify_all();
        break;
    }
    default:  // START, STOP, OPEN, CLOSE: nothing to answer
        break;
    }
}

}  // namespace qzdev::vmtest
