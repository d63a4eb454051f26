#include "platform/linux/hidraw_handle.h"

#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "descriptor/parser.h"
#include "platform/debug_log.h"
#include "platform/descriptor_record.h"
#include "platform/linux/error_codes.h"
#include "platform/posix/report_reader.h"

namespace qzdev::platform::linux_hid {

namespace {

// The length field of a hidraw ioctl number holds at most this many bytes.
constexpr size_t kMaxIoctlLength = _IOC_SIZEMASK;

bool FitsIoctl(size_t length) { return length >= 1 && length <= kMaxIoctlLength; }

std::optional<bool> DescriptorUsesReportIds(int fd, const std::string& path) {
    std::vector<uint8_t> descriptor;
    if (!ReadReportDescriptor(fd, descriptor)) {
        DebugLog("%s: cannot read the report descriptor (%s)", path.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    ParsedDescriptor parsed;
    DescriptorError error;
    if (!ParseReportDescriptor(descriptor, parsed, error)) {
        DebugLog("%s: report descriptor rejected at byte %zu: %s", path.c_str(), error.offset, error.reason.c_str());
        return std::nullopt;
    }
    return parsed.usesReportIds;
}

}  // namespace

bool ReadReportDescriptor(int fd, std::vector<uint8_t>& out) {
    int size = 0;
    if (ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0) return false;
    if (size < 0 || size > HID_MAX_DESCRIPTOR_SIZE) {
        errno = EINVAL;
        return false;
    }
    auto raw = std::make_unique<hidraw_report_descriptor>();
    raw->size = static_cast<uint32_t>(size);
    if (ioctl(fd, HIDIOCGRDESC, raw.get()) < 0) return false;
    const size_t length = std::min<size_t>(raw->size, static_cast<size_t>(size));
    out.assign(raw->value, raw->value + length);
    return true;
}

std::unique_ptr<HidrawHandle> HidrawHandle::Adopt(int fd, HidrawNode node) {
    const std::optional<bool> usesIds = DescriptorUsesReportIds(fd, node.path);
    return std::make_unique<HidrawHandle>(fd, std::move(node), usesIds);
}

HidrawHandle::HidrawHandle(int fd, HidrawNode node, std::optional<bool> usesReportIds)
    : fd_(fd), node_(std::move(node)), usesReportIds_(usesReportIds) {}

HidrawHandle::~HidrawHandle() {
    if (fd_ >= 0) close(fd_);
}

bool HidrawHandle::fail(int error) { return failWithCode(ErrorCodeFromErrno(error)); }

bool HidrawHandle::failWithCode(uint32_t code) {
    lastError_.store(code, std::memory_order_relaxed);
    return false;
}

// The kernel sends a report whose byte 0 is 0 without that byte and any
// other byte 0 as it is. So a 0 on a device that numbers its reports, or a
// non-zero byte on one that does not, would reach the device as a different
// report: refuse both, as the Windows HID stack does.
bool HidrawHandle::reportIdFits(std::span<const uint8_t> report) const {
    if (report.empty()) return false;
    if (!usesReportIds_) return true;
    return *usesReportIds_ == (report[0] != 0);
}

bool HidrawHandle::attributes(DeviceAttributes& out) {
    hidraw_devinfo info{};
    if (ioctl(fd_, HIDIOCGRAWINFO, &info) < 0) return fail(errno);
    out.vendorId = static_cast<uint16_t>(info.vendor);
    out.productId = static_cast<uint16_t>(info.product);
    out.versionNumber = node_.details ? node_.details->version : 0;
    return true;
}

bool HidrawHandle::reportDescriptor(std::vector<uint8_t>& out) { return ReadReportDescriptor(fd_, out) || fail(errno); }

bool HidrawHandle::capabilities(HidCapabilityRecord& out, std::string& problem) {
    std::vector<uint8_t> descriptor;
    const bool read = reportDescriptor(descriptor);
    return RecordFromDescriptor(read ? &descriptor : nullptr, out, problem);
}

bool HidrawHandle::serialNumber(std::string& out) {
    if (!node_.details || node_.details->serial.empty()) return failWithCode(win_error::kGenFailure);
    out = node_.details->serial;
    return true;
}

// Runs on the unit's read thread.
ReadResult HidrawHandle::readInput(std::span<uint8_t> buffer, WakeEvent& wake) {
    const ReadResult result = posix::ReadReport(fd_, usesReportIds_.value_or(false), buffer, wake);
    if (result.status == ReadStatus::Failed) fail(errno);
    if (result.status == ReadStatus::Gone) failWithCode(win_error::kDeviceNotConnected);
    return result;
}

bool HidrawHandle::getFeature(std::span<uint8_t> buffer) {
    if (!FitsIoctl(buffer.size()) || !reportIdFits(buffer)) return failWithCode(win_error::kInvalidParameter);
    int got;
    do {
        got = ioctl(fd_, HIDIOCGFEATURE(buffer.size()), buffer.data());
    } while (got < 0 && errno == EINTR);
    if (got < 0) return fail(errno);
    // The count includes the ID byte; what the device did not send reads as 0.
    const size_t filled = std::min(static_cast<size_t>(got), buffer.size());
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(filled), buffer.end(), uint8_t{0});
    return true;
}

bool HidrawHandle::setFeature(std::span<const uint8_t> report) {
    if (!FitsIoctl(report.size()) || !reportIdFits(report)) return failWithCode(win_error::kInvalidParameter);
    // The ioctl's number says read-write, but the kernel only reads the buffer.
    auto* bytes = const_cast<uint8_t*>(report.data());
    int sent;
    do {
        sent = ioctl(fd_, HIDIOCSFEATURE(report.size()), bytes);
    } while (sent < 0 && errno == EINTR);
    return sent >= 0 || fail(errno);
}

// Runs on the unit's write thread. hidraw takes one whole report per write().
bool HidrawHandle::writeOutput(std::span<const uint8_t> report) {
    if (!reportIdFits(report)) return failWithCode(win_error::kInvalidParameter);
    ssize_t sent;
    do {
        sent = write(fd_, report.data(), report.size());
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) return fail(errno);
    if (static_cast<size_t>(sent) != report.size()) return failWithCode(win_error::kGenFailure);
    return true;
}

}  // namespace qzdev::platform::linux_hid
