#include "io/unit.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "input_dispatch.h"
#include "platform/debug_log.h"
#include "platform/standard_output.h"
#include "text.h"

namespace qzdev {

namespace {

// A read that failed is retried after this pause, so that a device that
// keeps failing does not spin a core.
constexpr std::chrono::milliseconds kFailedReadPause{20};
// Once a device is gone its descriptor is readable for ever; the read
// thread then waits for its stop and looks again only this seldom.
constexpr std::chrono::milliseconds kGoneRecheck{1000};
// The pass of a write thread while reports wait.
constexpr std::chrono::milliseconds kWritePass{10};
// A queue slot holds at least this much, the longest report a driver builds
// (the panel's 8-byte form), also on a unit whose capabilities are unknown.
constexpr size_t kShortestSlot = 8;

// Copies at most `limit` characters and a terminator into a fixed field.
void CopyBounded(char* field, size_t fieldSize, const std::string& text, size_t limit) {
    const size_t n = std::min({text.size(), limit, fieldSize - 1});
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, fieldSize - n);
}

}  // namespace

void UnitDeleter::operator()(Unit* unit) const {
    if (unit == nullptr) return;
    unit->Close();
    delete unit;
}

Unit::Unit(const DriverTraits& traits, std::string_view devicePath)
    : traits_(traits), devicePath_(text::UpperCasedAscii(devicePath.substr(0, kMaxDevicePathLength))) {}

Unit::~Unit() {
    // Owners close units before destroying them (UnitDeleter); a thread
    // still running here would call into a destroyed driver.
    if (readThread_.joinable() || writeThread_.joinable()) std::terminate();
}

void Unit::Open(platform::HidBus& bus) {
    bus_ = &bus;
    identified_ = OpenDevice();
    if (unitHandle() != nullptr) ReadAtOpen();
}

void Unit::DispatchRecord(const void* record) const {
    DispatchInput(typeCode(), static_cast<uint16_t>(slotIndex()), record);
}

bool Unit::OpenDevice() {
    serialNumber_.clear();
    const bool ok = OpenHidDeviceInfo(hid_, *bus_, devicePath_);
    // The queue's slots are made now, so that neither queueing nor sending
    // allocates; a report longer than the device takes is refused.
    const HidCaps caps = hid_ ? hid_->caps : HidCaps{};
    queue_.Reserve(std::max<size_t>({caps.outputReportByteLength, caps.featureReportByteLength, kShortestSlot}));
    // The read buffer is never shorter than what the decoder reads: bytes
    // that a short report leaves out read as zero.
    if (hid_ && hid_->inputReportBuffer.size() < traits_.inputLayoutLength && ok)
        hid_->inputReportBuffer.resize(traits_.inputLayoutLength, 0);
    return ok;
}

void Unit::Close() {
    Stop();
    ReleaseHidDeviceInfo(hid_);
    queue_.Clear();
}

bool Unit::Start() {
    if (readThread_.joinable() || writeThread_.joinable()) Stop();
    // A unit that was never opened has no bus to open its handles on.
    if (bus_ == nullptr) return false;
    stop_.store(false);
    readWake_.reset();
    // Releases left from an earlier run (the stop's, reports queued while
    // stopped) are not carried into the new one.
    queue_.ResetReleases();
    if (hid_) {
        hid_->handle.reset();
        hid_->handle = bus_->open(devicePath_);
        if (!hid_->handle) DebugLog("cannot reopen %s", devicePath_.c_str());
    }
    try {
        readThread_ = std::thread([this] { ReadThread(); });
        if (traits_.outputStep != OutputStep::None) writeThread_ = std::thread([this] { WriteThread(); });
    } catch (const std::exception& failure) {
        // A unit with a read thread but no write thread would take reports
        // it never sends: end what began, as a stop does.
        DebugLog("%s: cannot start: %s", devicePath_.c_str(), failure.what());
        Stop();
        return false;
    }
    return true;
}

bool Unit::Stop() {
    stop_.store(true);
    readWake_.signal();
    if (traits_.outputStep != OutputStep::None) queue_.Release();
    if (readThread_.joinable()) readThread_.join();
    if (writeThread_.joinable()) writeThread_.join();
    if (hid_) hid_->handle.reset();
    return true;
}

void Unit::ReadThread() {
    platform::KeepBrokenPipeFromThisThread();
    OnReadThreadStart();
    bool askedForRescan = false;
    // Only Stop() signals the wake event, once stop_ is set, and Start()
    // resets it: the loop itself never resets it, so no stop can be lost
    // and a pass costs no system call for it.
    while (!stop_.load()) {
        platform::HidHandle* handle = unitHandle();
        if (handle == nullptr || hid_->inputReportBuffer.empty()) {
            // Nothing to read from or into: wait for the stop.
            readWake_.wait();
            continue;
        }
        std::span<uint8_t> buffer(hid_->inputReportBuffer);
        const platform::ReadResult result = handle->readInput(buffer, readWake_);
        switch (result.status) {
        case platform::ReadStatus::Report:
            if (stop_.load()) return;
            ParseReport(buffer, result.length);
            reportsParsed_.fetch_add(1, std::memory_order_acq_rel);
            if (traits_.readPause.count() > 0) readWake_.waitFor(traits_.readPause);
            break;
        case platform::ReadStatus::Cancelled: break;
        case platform::ReadStatus::Failed: readWake_.waitFor(std::max(kFailedReadPause, traits_.readPause)); break;
        case platform::ReadStatus::Gone:
            // Once per run: the backend may not have heard of the removal
            // (a lost device event); the controlling thread then handles it.
            if (!askedForRescan) bus_->requestRescan();
            askedForRescan = true;
            WaitWhileGone();
            break;
        }
    }
}

void Unit::WaitWhileGone() { readWake_.waitFor(kGoneRecheck); }

void Unit::WriteThread() {
    platform::KeepBrokenPipeFromThisThread();
    SendContext context;
    context.unitHandle = unitHandle();
    context.versionNumber = hid_ ? hid_->attributes.versionNumber : 0;
    const OutputStep step = traits_.outputStep;
    const bool usesWriteHandle = UsesWriteHandle(step);
    if (step == OutputStep::TracedOutputSend) ReserveTrace(context, queue_.reportBytes());
    // Each pass starts with a write handle, a fresh one after a failure.
    const auto openWriteHandle = [&] {
        if (usesWriteHandle && !context.writeHandle) context.writeHandle = bus_->openForWriting(devicePath_);
    };
    // Idle: wait without a time limit; a queued report or the stop releases
    // the signal. While reports wait, pass every 10 ms. The reports taken
    // are sent one pass each; a failed one, and those after it, go back to
    // the head for the next pass. A step gives its take back and takes the
    // next under one hold of the queue's lock.
    openWriteHandle();
    GuardedReportQueue::Taken taken = queue_.AwaitTake(kWritePass, stop_);
    for (;;) {
        size_t finished = 0;
        bool retry = false;
        while (finished < taken.size() && !retry) {
            if (finished > 0) openWriteHandle();
            retry = RunningSend(step, context, taken[finished]) == SendResult::Retry;
            if (!retry) ++finished;
            if (stop_.load()) break;
        }
        if (stop_.load()) {
            queue_.GiveBack(finished, retry);
            break;
        }
        openWriteHandle();
        taken = queue_.GiveBackAndAwaitTake(finished, retry, kWritePass, stop_);
    }
    // Stopping: every report still waiting is sent once, whatever the result.
    openWriteHandle();
    for (taken = queue_.TakeWaiting(); !taken.empty(); taken = queue_.TakeWaiting()) {
        for (size_t i = 0; i < taken.size(); ++i) DrainingSend(step, context, taken[i]);
        queue_.GiveBack(taken.size(), false);
    }
}

int Unit::QueueReport(const std::vector<uint8_t>& report) { return queue_.PushBack(report) ? 0 : 1; }

int Unit::GetInfo(DeviceInfo* info) const {
    if (info == nullptr) return QZDEV_ERR_NOT_WRITABLE;
    if (info->size != QZDEV_DEVICE_INFO_SIZE) return QZDEV_OK;
    CopyBounded(info->devicePath, sizeof info->devicePath, devicePath_, kMaxDevicePathLength);
    CopyBounded(info->serialNumber, sizeof info->serialNumber, serialNumber_, kMaxSerialNumberLength);
    info->versionNumber = hid_ ? hid_->attributes.versionNumber : 0;
    return QZDEV_OK;
}

void Unit::setSerialNumber(std::string_view text) { serialNumber_.assign(text.substr(0, kMaxSerialNumberLength)); }

bool Unit::ReadSerialNumber(size_t maxCharacters) {
    platform::HidHandle* handle = unitHandle();
    if (handle == nullptr) return false;
    try {
        std::string text;
        if (!handle->serialNumber(text)) return false;
        const std::string_view raw = std::string_view(text).substr(0, maxCharacters);
        setSerialNumber(raw.substr(0, raw.find('\0')));
        return true;
    } catch (const std::bad_alloc&) {
        return false;  // no memory for the text: as if the unit had no serial number
    }
}

std::vector<uint8_t> Unit::ReadFeature(uint8_t reportId, size_t length) const {
    platform::HidHandle* handle = unitHandle();
    if (handle == nullptr || length == 0) return {};
    try {
        std::vector<uint8_t> buffer(length, 0);
        buffer[0] = reportId;
        if (!handle->getFeature(buffer) || buffer[0] != reportId) return {};
        return buffer;
    } catch (const std::bad_alloc&) {
        return {};  // no buffer: the read is skipped
    }
}

}  // namespace qzdev
