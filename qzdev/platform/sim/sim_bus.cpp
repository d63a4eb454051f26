/*
 * Keeps simulated devices, the bookkeeping of their open handles and the plug events in one State,
 * which the bus shares with its handles and guards with one mutex. Opening a path creates a
 * channel: the handle gets the reading end, the device's record the sending end. Input is counted
 * as unread on each handle and then sent through its channel. The wait methods sleep on one
 * condition variable, readProgress, and judge progress by those counts and flags, so code that
 * changes them must do so under the mutex and wake the waiters.
 */
#include "platform/sim/sim_bus.h"

#include "descriptor/parser.h"
#include "platform/sim/sim_handle.h"
#include "platform/sim/sim_interface_set.h"
#include "platform/sim/sim_paths.h"
#include "platform/sim/sim_state.h"

namespace qzdev::platform::sim {

namespace {

// Longest input report a simulated device sends (the longest a HID transfer
// carries on Linux).
constexpr size_t kMaxInputReport = 4096;

bool UsesReportIds(const std::vector<uint8_t>& descriptor) {
    ParsedDescriptor parsed;
    DescriptorError error;
    // A descriptor that does not parse is one no driver would bind to; its
    // reports are taken as they come, without an ID byte.
    return ParseReportDescriptor(descriptor, parsed, error) && parsed.usesReportIds;
}

}  // namespace

SimBus::State::State() = default;

SimBus::State::~State() = default;

// The caller holds the mutex. What happens before startEvents is dropped, not saved up, so devices
// added earlier are found only by enumeration.
void SimBus::State::announce(DeviceEvent::Kind kind, const DeviceRecord& device) {
    if (eventsStarted) events.push(DeviceEvent{kind, device.path});
}

// Finds pulled devices too: a removal only clears present, so the id and history stay usable. The
// caller holds the mutex.
std::shared_ptr<DeviceRecord> SimBus::State::find(SimDeviceId id) const {
    for (const auto& device : devices) {
        if (device->id == id) return device;
    }
    return nullptr;
}

// Skipping pulled devices is what makes opens of their path fail and frees that path for a new
// device.
std::shared_ptr<DeviceRecord> SimBus::State::findPresent(const std::string& pathKey) const {
    for (const auto& device : devices) {
        if (device->present && device->pathKey == pathKey) return device;
    }
    return nullptr;
}

SimBus::SimBus() : state_(std::make_shared<State>()) {}

// Drops only the bus's own reference; State lives on while a handle holds it.
SimBus::~SimBus() = default;

SimDeviceId SimBus::addDevice(SimDeviceModel model) {
    auto device = std::make_shared<DeviceRecord>();
    // Parsed before the lock is taken, so that a long descriptor holds nobody up.
    device->usesReportIds = UsesReportIds(model.descriptor);
    std::lock_guard lock(state_->mutex);
    device->id = state_->nextId++;
    // Choosing the path and adding the record happen under one lock; otherwise two threads adding
    // the same model could both find the path free.
    device->path =
        UniqueDevicePath(model, [this](const std::string& key) { return state_->findPresent(key) != nullptr; });
    device->pathKey = PathKey(device->path);
    // Moved only here, because choosing the path above still reads the model.
    device->model = std::move(model);
    state_->devices.push_back(device);
    state_->announce(DeviceEvent::Kind::Arrival, *device);
    return device->id;
}

void SimBus::removeDevice(SimDeviceId id) {
    std::lock_guard lock(state_->mutex);
    const auto device = state_->find(id);
    // A second removal changes nothing, so one pull queues one Removal event.
    if (!device || !device->present) return;
    device->present = false;
    for (const auto& link : device->handles) {
        // Closing the device's end makes the handle's read report the
        // device gone, as a removed device's handle does.
        link->gone = true;
        link->unread = 0;
        // Drops the record's reference only. A queueInputs call that is sending at this moment
        // holds its own, and the channel closes when that one goes too.
        link->channel.reset();
    }
    // Waiters for a backlog to shrink see it gone with the device.
    state_->readProgress.notify_all();
    state_->announce(DeviceEvent::Kind::Removal, *device);
}

bool SimBus::plug(SimDeviceId id) {
    std::lock_guard lock(state_->mutex);
    const auto device = state_->find(id);
    if (!device || device->present) return false;
    // This device is not marked present yet, so a match is another device that took the path
    // meanwhile. Setting present before this check would make the device find itself and change
    // its path on every plug.
    if (state_->findPresent(device->pathKey)) {
        device->path = UniqueDevicePath(device->model,
                                        [this](const std::string& key) { return state_->findPresent(key) != nullptr; });
        device->pathKey = PathKey(device->path);
    }
    device->present = true;
    state_->announce(DeviceEvent::Kind::Arrival, *device);
    return true;
}

bool SimBus::present(SimDeviceId id) const {
    std::lock_guard lock(state_->mutex);
    const auto device = state_->find(id);
    return device && device->present;
}

std::optional<InterfaceDetails> SimBus::interfaceDetails(const std::string& path) {
    std::lock_guard lock(state_->mutex);
    const auto device = state_->findPresent(PathKey(path));
    if (!device) return std::nullopt;
    const SimDeviceModel& model = device->model;
    return InterfaceDetails{{}, model.name, model.physicalPath, model.busType, model.vendorId, model.productId};
}

std::string SimBus::pathOf(SimDeviceId id) const {
    std::lock_guard lock(state_->mutex);
    const auto device = state_->find(id);
    return device ? device->path : std::string();
}

std::vector<SimDeviceId> SimBus::devices() const {
    std::lock_guard lock(state_->mutex);
    std::vector<SimDeviceId> ids;
    for (const auto& device : state_->devices) {
        if (device->present) ids.push_back(device->id);
    }
    return ids;
}

namespace {
// The reading handle's backlog: the most recently opened handle that has
// read (handles left from before a removal read nothing more).
const HandleLink* ReadingLink(const DeviceRecord& device) {
    // Handles are listed in open order, so this goes from newest to oldest. If handle 1 reads and
    // handle 2 was opened later only to write, handle 1 is the answer.
    for (auto link = device.handles.rbegin(); link != device.handles.rend(); ++link) {
        if ((*link)->hasRead && !(*link)->gone) return link->get();
    }
    return nullptr;
}

size_t Backlog(const DeviceRecord& device) {
    const HandleLink* link = ReadingLink(device);
    return link ? link->unread : 0;
}

// Whoever reads the device has finished with everything sent to it.
bool Handled(const DeviceRecord& device) {
    const HandleLink* link = ReadingLink(device);
    // An empty backlog is not enough, since the last report may still be in work; waiting shows
    // that the reader has come back for more.
    return link == nullptr || (link->unread == 0 && link->waiting);
}
}  // namespace

bool SimBus::queueInput(SimDeviceId id, const std::vector<uint8_t>& report) {
    const std::span<const uint8_t> one(report);
    return queueInputs(id, std::span(&one, 1));
}

bool SimBus::queueInputs(SimDeviceId id, std::span<const std::span<const uint8_t>> reports, size_t* backlog) {
    // The whole batch is checked before the first send, so a bad report in the middle leaves none
    // queued.
    for (const std::span<const uint8_t> report : reports)
        if (report.empty() || report.size() > kMaxInputReport) return false;
    // The sends run outside the lock, so that a reader is not held up for
    // the time of a system call.
    struct Send {
        std::shared_ptr<HandleLink> link;
        std::shared_ptr<SimChannelDevice> channel;
        size_t count;  // the first reports, as many as the handle has room for
    };
    std::vector<Send> sends;
    {
        std::lock_guard lock(state_->mutex);
        const auto device = state_->find(id);
        if (!device || !device->present) return false;
        sends.reserve(device->handles.size());
        for (const auto& link : device->handles) {
            // The channel is null once the device was pulled. A full handle misses the batch
            // without holding up the others.
            if (!link->channel || link->unread >= kSimInputBufferReports) continue;
            // With 60 unread and 10 new reports count is 4: the first four are sent and the last
            // six are lost for this handle.
            const size_t count = std::min(reports.size(), kSimInputBufferReports - link->unread);
            // Counted before the send, so that a reader that takes a packet
            // at once never finds the count still at zero.
            link->unread += count;
            // The copied pointers keep link and channel alive after the lock is released, even if
            // the device is removed before the send.
            sends.push_back({link, link->channel, count});
        }
        // Read after the counts were raised and under the same lock, so it includes this batch.
        if (backlog) *backlog = Backlog(*device);
    }
    for (const Send& send : sends) {
        const size_t sent = send.channel->sendAll(reports.first(send.count));
        if (sent == send.count) continue;
        std::lock_guard lock(state_->mutex);
        // Takes back what was counted but not sent: 4 counted and 1 sent takes off 3. The minimum
        // keeps the unsigned count from wrapping when a removal has set it to zero meanwhile.
        send.link->unread -= std::min(send.link->unread, send.count - sent);
    }
    // True means the batch was accepted, even if no handle was open or some had no room.
    return true;
}

size_t SimBus::undeliveredInput(SimDeviceId id) const {
    std::lock_guard lock(state_->mutex);
    const auto device = state_->find(id);
    return device ? Backlog(*device) : 0;
}

bool SimBus::waitForUndeliveredBelow(SimDeviceId id, size_t limit, std::chrono::milliseconds timeout,
                                     size_t* backlog) const {
    std::unique_lock lock(state_->mutex);
    const auto device = state_->find(id);
    if (!device) {
        if (backlog) *backlog = 0;
        return true;
    }
    // A limit of 0 can never be met, as no backlog is below it; such a call runs into the timeout.
    bool below = Backlog(*device) < limit;
    if (!below) {
        ++device->backlogWaiters;
        // Holds the largest limit waited for: with waits for below 8 and below 32 it is 32, and it
        // stays so until the last waiter leaves.
        device->backlogWaitBelow = std::max(device->backlogWaitBelow, limit);
        below = state_->readProgress.wait_for(lock, timeout, [&] { return Backlog(*device) < limit; });
        if (--device->backlogWaiters == 0) device->backlogWaitBelow = 0;
    }
    if (backlog) *backlog = Backlog(*device);
    return below;
}

bool SimBus::State::waitForProgress(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout,
                                    const std::function<bool()>& done) const {
    // The condition runs with the mutex held, here and after each wakeup, so it may read State
    // freely but must not call a SimBus method that locks.
    if (done()) return true;
    ++progressWaiters;
    const bool met = readProgress.wait_for(lock, timeout, done);
    --progressWaiters;
    return met;
}

bool SimBus::waitUntilHandled(SimDeviceId id, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    const auto device = state_->find(id);
    if (!device) return true;
    return state_->waitForProgress(lock, timeout, [&] { return Handled(*device); });
}

bool SimBus::waitUntilLookedAt(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->waitForProgress(lock, timeout, [&] { return state_->lookedAt; });
}

void SimBus::inputWanted() {
    std::lock_guard lock(state_->mutex);
    state_->inputWanted = true;
    // The flag and the waiter count change under the same mutex, so a waiter either sees the flag
    // at once or is counted here and woken.
    if (state_->progressWaiters > 0) state_->readProgress.notify_all();
}

bool SimBus::waitUntilInputWanted(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->waitForProgress(lock, timeout, [&] { return state_->inputWanted; });
}

bool SimBus::waitForReader(SimDeviceId id, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    const auto device = state_->find(id);
    // An unknown device can get no reader, so this fails at once, while waitUntilHandled takes an
    // unknown device as done.
    if (!device) return false;
    return state_->waitForProgress(lock, timeout, [&] {
        for (const auto& link : device->handles)
            if (link->hasRead && !link->gone) return true;
        return false;
    });
}

uint64_t SimBus::inputRead(SimDeviceId id) const {
    std::lock_guard lock(state_->mutex);
    const auto device = state_->find(id);
    return device ? device->inputRead : 0;
}

void SimBus::setFeatureReply(SimDeviceId id, uint8_t reportId, std::vector<uint8_t> reply) {
    std::lock_guard lock(state_->mutex);
    if (const auto device = state_->find(id)) {
        device->model.featureReplies[reportId] = std::move(reply);
    }
}

void SimBus::setFaults(SimDeviceId id, const SimFaults& faults) {
    std::lock_guard lock(state_->mutex);
    // Replaces the whole set, including the count of sends still to fail. To change one fault,
    // start from what faults() returns.
    if (const auto device = state_->find(id)) device->model.faults = faults;
}

SimFaults SimBus::faults(SimDeviceId id) const {
    std::lock_guard lock(state_->mutex);
    const auto device = state_->find(id);
    return device ? device->model.faults : SimFaults{};
}

void SimBus::failEnumeration(int count) {
    std::lock_guard lock(state_->mutex);
    state_->enumerationFailures = count > 0 ? count : 0;
}

void SimBus::setInterfaceSetUnavailable(bool unavailable) {
    std::lock_guard lock(state_->mutex);
    state_->interfaceSetUnavailable = unavailable;
}

std::vector<SimReceivedReport> SimBus::received(SimDeviceId id) const {
    std::lock_guard lock(state_->mutex);
    const auto device = state_->find(id);
    return device ? device->received : std::vector<SimReceivedReport>{};
}

std::vector<uint8_t> SimBus::featureGetsAsked(SimDeviceId id) const {
    std::lock_guard lock(state_->mutex);
    const auto device = state_->find(id);
    return device ? device->featureGetsAsked : std::vector<uint8_t>{};
}

int SimBus::openCount(SimDeviceId id) const {
    std::lock_guard lock(state_->mutex);
    const auto device = state_->find(id);
    return device ? device->openCount : 0;
}

int SimBus::openHandles(SimDeviceId id) const {
    std::lock_guard lock(state_->mutex);
    const auto device = state_->find(id);
    // A removal marks handles as gone but leaves them listed, so they still count here.
    return device ? static_cast<int>(device->handles.size()) : 0;
}

void SimBus::setReceiveObserver(ReceiveObserver observer) {
    auto shared = std::make_shared<const ReceiveObserver>(std::move(observer));
    std::lock_guard lock(state_->mutex);
    state_->observer = std::move(shared);
}

std::unique_ptr<InterfaceSet> SimBus::presentInterfaces() {
    std::lock_guard lock(state_->mutex);
    // Marked before the unavailable check, so a failed enumeration also ends waitUntilLookedAt.
    state_->markLookedAt();
    if (state_->interfaceSetUnavailable) return nullptr;
    // The member list is copied now; later plugs and pulls do not change it.
    std::vector<SimInterfaceSet::Member> members;
    for (const auto& device : state_->devices) {
        if (device->present) members.push_back({device->path, device->model.faults.detailFails});
    }
    return std::make_unique<SimInterfaceSet>(state_, std::move(members));
}

std::unique_ptr<HidHandle> SimBus::open(const std::string& path) {
    std::lock_guard lock(state_->mutex);
    state_->markLookedAt();
    const auto device = state_->findPresent(PathKey(path));
    if (!device || device->model.faults.openFails) return nullptr;
    SimChannel channel = OpenSimChannel(device->usesReportIds);
    // Nothing is registered yet, so a refused channel leaves openCount and the handle numbering as
    // they were.
    if (!channel.device || !channel.reader) return nullptr;
    auto link = std::make_shared<HandleLink>();
    link->id = device->nextHandleId++;
    link->channel = std::move(channel.device);
    // The link must be listed before the handle is returned, so that queued input and a removal
    // reach it.
    device->handles.push_back(link);
    ++device->openCount;
    return std::make_unique<SimHandle>(state_, device, std::move(link), std::move(channel.reader));
}

bool SimBus::startEvents() {
    std::lock_guard lock(state_->mutex);
    // Events left in the queue are discarded, so a new listener starts empty.
    state_->events.clear();
    state_->eventsStarted = true;
    return true;
}

void SimBus::stopEvents() {
    std::lock_guard lock(state_->mutex);
    // Cleared together with the queue under the mutex, so no announce can slip an event in
    // between.
    state_->eventsStarted = false;
    state_->events.clear();
}

int SimBus::eventDescriptor() const { return state_->events.descriptor(); }

std::vector<DeviceEvent> SimBus::takeEvents() { return state_->events.takeAll(); }

}  // namespace qzdev::platform::sim
