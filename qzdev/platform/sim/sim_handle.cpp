#include "platform/sim/sim_handle.h"

#include <algorithm>

#include "descriptor/rebuilt_descriptor.h"
#include "platform/descriptor_record.h"
#include "platform/error_codes.h"

namespace qzdev::platform::sim {

SimHandle::SimHandle(std::shared_ptr<SimBus::State> state, std::shared_ptr<DeviceRecord> device,
                     std::shared_ptr<HandleLink> link, std::unique_ptr<SimChannelReader> reader)
    : state_(std::move(state)), device_(std::move(device)), link_(std::move(link)), reader_(std::move(reader)) {}

SimHandle::~SimHandle() {
    {
        std::lock_guard lock(state_->mutex);
        auto& handles = device_->handles;
        handles.erase(std::remove(handles.begin(), handles.end(), link_), handles.end());
        link_->channel.reset();
        // Whoever waits for this handle's reader waits no more.
        state_->readProgress.notify_all();
    }
    reader_.reset();
}

bool SimHandle::fail(uint32_t code) {
    lastError_.store(code, std::memory_order_relaxed);
    return false;
}

uint32_t SimHandle::lastError() const { return lastError_.load(std::memory_order_relaxed); }

bool SimHandle::attributes(DeviceAttributes& out) {
    std::lock_guard lock(state_->mutex);
    if (link_->gone) return fail(win_error::kDeviceNotConnected);
    const SimDeviceModel& model = device_->model;
    out = DeviceAttributes{model.vendorId, model.productId, model.versionNumber};
    return true;
}

bool SimHandle::readDescriptor(std::vector<uint8_t>& out, bool& withheld) {
    std::lock_guard lock(state_->mutex);
    if (link_->gone) return fail(win_error::kDeviceNotConnected);
    if (device_->model.faults.descriptorUnreadable) return fail(win_error::kGenFailure);
    out = device_->model.descriptor;
    withheld = device_->model.faults.descriptorWithheld;
    return true;
}

bool SimHandle::reportDescriptor(std::vector<uint8_t>& out) {
    bool withheld = false;
    if (!readDescriptor(out, withheld)) return false;
    if (withheld) {
        out.clear();
        return fail(win_error::kNotSupported);
    }
    return true;
}

bool SimHandle::capabilities(HidCapabilityRecord& out, std::string& problem) {
    std::vector<uint8_t> descriptor;
    bool withheld = false;
    const bool read = readDescriptor(descriptor, withheld);
    if (!RecordFromDescriptor(read ? &descriptor : nullptr, out, problem)) return false;
    if (withheld) out = descriptor::AsWindowsReportsIt(out);
    return true;
}

bool SimHandle::serialNumber(std::string& out) {
    std::lock_guard lock(state_->mutex);
    if (link_->gone) return fail(win_error::kDeviceNotConnected);
    if (!device_->model.serialNumber) return fail(win_error::kGenFailure);
    out = *device_->model.serialNumber;
    return true;
}

ReadResult SimHandle::readInput(std::span<uint8_t> buffer, WakeEvent& wake) {
    // While reports wait, the next one is taken at once and the bus state is
    // looked at once, after it: the reader is not announced as waiting, which
    // changes nothing anybody waits for, since a report it has not read is
    // still counted then. Only a read that may wait announces it.
    if (moreQueued_ && !wake.isSignalled()) {
        if (const std::optional<ReadResult> queued = reader_->readQueued(buffer)) return accountRead(*queued, true);
    }
    // Waiters are woken after the lock is let go, so that they need not
    // wait for it again at once.
    bool wakeWaiters;
    bool fails;
    {
        std::lock_guard lock(state_->mutex);
        if (link_->gone) {
            fail(win_error::kDeviceNotConnected);
            return {ReadStatus::Gone, 0};
        }
        link_->hasRead = true;
        fails = device_->model.faults.readsFail;
        // Back to wait: the unit is done with the report it read before.
        link_->waiting = !fails;
        wakeWaiters = state_->progressAwaited(*device_, link_->unread);
        if (fails) fail(win_error::kGenFailure);
    }
    if (wakeWaiters) state_->readProgress.notify_all();
    if (fails) {
        moreQueued_ = false;
        return {ReadStatus::Failed, 0};
    }
    return accountRead(reader_->read(buffer, wake), false);
}

ReadResult SimHandle::accountRead(const ReadResult& result, bool unannounced) {
    bool wakeWaiters = false;
    ReadResult counted = result;
    {
        std::lock_guard lock(state_->mutex);
        link_->waiting = false;
        moreQueued_ = false;
        // A removal that raced with the read wins: the device is gone even if a
        // report was still in the channel.
        if (link_->gone) {
            fail(win_error::kDeviceNotConnected);
            return {ReadStatus::Gone, 0};
        }
        switch (result.status) {
        case ReadStatus::Report:
            if (link_->unread > 0) --link_->unread;
            ++device_->inputRead;
            wakeWaiters = state_->progressAwaited(*device_, link_->unread);
            // A read fault set while reports waited: this read fails as
            // every read after it does (its report is lost, as a failing
            // device loses it).
            if (unannounced && device_->model.faults.readsFail) {
                fail(win_error::kGenFailure);
                counted = {ReadStatus::Failed, 0};
                break;
            }
            moreQueued_ = link_->unread > 0;
            break;
        case ReadStatus::Gone: fail(win_error::kDeviceNotConnected); break;
        case ReadStatus::Failed: fail(win_error::kGenFailure); break;
        case ReadStatus::Cancelled: break;
        }
    }
    if (wakeWaiters) state_->readProgress.notify_all();
    return counted;
}

bool SimHandle::getFeature(std::span<uint8_t> buffer) {
    if (buffer.empty()) return fail(win_error::kInvalidParameter);
    std::lock_guard lock(state_->mutex);
    if (link_->gone) return fail(win_error::kDeviceNotConnected);
    device_->featureGetsAsked.push_back(buffer[0]);
    if (device_->model.faults.featureGetFails) return fail(win_error::kGenFailure);
    const auto reply = device_->model.featureReplies.find(buffer[0]);
    if (reply == device_->model.featureReplies.end()) return fail(win_error::kGenFailure);
    const std::vector<uint8_t>& bytes = reply->second;
    const size_t n = std::min(bytes.size(), buffer.size());
    std::copy_n(bytes.begin(), n, buffer.begin());
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.end(), uint8_t{0});
    return true;
}

bool SimHandle::setFeature(std::span<const uint8_t> report) {
    return deliver(SimReceivedReport::Kind::Feature, report);
}

bool SimHandle::writeOutput(std::span<const uint8_t> report) {
    return deliver(SimReceivedReport::Kind::Output, report);
}

bool SimHandle::deliver(SimReceivedReport::Kind kind, std::span<const uint8_t> report) {
    if (report.empty()) return fail(win_error::kInvalidParameter);
    SimReceivedReport received{kind, std::vector<uint8_t>(report.begin(), report.end()), link_->id};
    std::shared_ptr<const SimBus::ReceiveObserver> observer;
    SimDeviceId deviceId;
    {
        std::lock_guard lock(state_->mutex);
        if (link_->gone) return fail(win_error::kDeviceNotConnected);
        int& failures = device_->model.faults.sendFailures;
        if (failures > 0) {
            --failures;
            return fail(win_error::kGenFailure);
        }
        device_->received.push_back(received);
        observer = state_->observer;
        deviceId = device_->id;
    }
    if (observer && *observer) (*observer)(deviceId, received);
    return true;
}

}  // namespace qzdev::platform::sim
