/*
 * Prepares simulated devices for the fault tests and records what the library delivers for them. A
 * test queues a report from MarkedReport, the library turns it into a record, and MarkerOf reads
 * the marker back to tell which report it was. LogInput writes delivered records to one log shared
 * by the whole process, which test threads query under its mutex. StartLibrary registers LogInput,
 * so it has to run before a test waits on the log.
 */
#include "faults/fault_support.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "library_state.h"
#include "platform/program_loop.h"
#include "platform/sim/recording.h"
#include "record_layout.h"

namespace qzdev::faults {

std::vector<uint8_t> FirstRecordedReport(const std::string& file) {
    const platform::sim::RecordedDevice device = test::LoadModel(file);
    if (device.reports.empty()) throw std::runtime_error("model " + file + " records no input");
    return device.reports.front().bytes;
}

platform::sim::SimDeviceModel LoadModel(const std::string& file, const std::string& physicalPath) {
    platform::sim::SimDeviceModel model = test::LoadModel(file).model;
    model.vendorId = test::TestVendorId();
    if (!physicalPath.empty()) model.physicalPath = physicalPath;
    return model;
}

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        // Asked once more after the deadline, so a condition that came true during the last sleep
        // still counts.
        if (std::chrono::steady_clock::now() > deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::vector<uint8_t> MarkedReport(int type, uint32_t marker) {
    // Keeps the lowest 8 bits: outside type 12 a marker of 300 is sent as 44, so markers there
    // must stay below 256 to be told apart.
    const auto low = static_cast<uint8_t>(marker);
    switch (type) {
    case 12:  // the switch word, bytes 4 to 7, most significant first
        return {1,
                0,
                0,
                0,
                static_cast<uint8_t>(marker >> 24),
                static_cast<uint8_t>(marker >> 16),
                static_cast<uint8_t>(marker >> 8),
                low};
    case 18: return {1, 0, 0, 0, 0, low};       // TELUN: the state byte 5
    case 11: return {1, 0, 0, 0, low};          // MAROS II: value4, byte 4
    case 6: return {1, 0, 0, 0, 0, 0, 0, low};  // state2, byte 7
    case 2: return {1, low};                    // the state byte 1
    default: throw std::invalid_argument("no marked report for type " + std::to_string(type));
    }
}

uint32_t MarkerOf(int type, const void* record) {
    switch (type) {
    case 12: {
        ZephalInputState state;
        // Copied out rather than cast, since a void pointer promises neither alignment nor type.
        std::memcpy(&state, record, sizeof state);
        return state.switches;
    }
    case 18: {
        TelunInputState state;
        std::memcpy(&state, record, sizeof state);
        return state.state;
    }
    case 11: {
        MarosInputState state;
        std::memcpy(&state, record, sizeof state);
        return state.value4;
    }
    case 6: {
        Type06InputState state;
        std::memcpy(&state, record, sizeof state);
        return state.state2;
    }
    case 2: {
        Type02InputState state;
        std::memcpy(&state, record, sizeof state);
        return state.state;
    }
    // Lies above every single-byte marker, though a type 12 marker of 0xFFFFFFFF would look the
    // same.
    default: return UINT32_MAX;
    }
}

void InputLog::Add(Delivered delivered) {
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(delivered));
    }
    changed_.notify_all();
}

std::vector<Delivered> InputLog::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

size_t InputLog::CountOf(int type, int index) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const Delivered& d : entries_) n += d.type == type && d.index == index;
    return n;
}

bool InputLog::WaitFor(int type, int index, size_t count, std::chrono::milliseconds patience) const {
    std::unique_lock lock(mutex_);
    // Records logged before the call count too. The predicate runs with mutex_ held, so it counts
    // for itself: CountOf would lock the same non-recursive mutex again.
    return changed_.wait_for(lock, patience, [&] {
        size_t n = 0;
        for (const Delivered& d : entries_) n += d.type == type && d.index == index;
        return n >= count;
    });
}

void InputLog::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

InputLog& FaultTest::Log() {
    // Static because LogInput has no fixture object to reach; entries would outlive a test if
    // SetUp and TearDown did not clear them.
    static InputLog log;
    return log;
}

int FaultTest::LogInput(int type, uint16_t index, const void* record) {
    const RecordLayout* layout = RecordLayoutForType(type);
    // Formatted during the callback, so the log keeps text and no pointer to the record.
    Log().Add({type, index, layout ? FormatRecord(*layout, record) : "<no layout>"});
    return 0;
}

void FaultTest::SetUp() {
    SimBusTest::SetUp();
    Log().Clear();
}

void FaultTest::TearDown() {
    SimBusTest::TearDown();  // closes the library: no callback runs after this
    Log().Clear();
}

void FaultTest::StartLibrary() {
    ASSERT_EQ(QZDEV_Init(&instance_), 0);
    // Success is 1 here but 0 for QZDEV_Init; if that fails, ASSERT returns before this line.
    ASSERT_EQ(QZDEV_SetInputCallback(LogInput), 1);
}

int FaultTest::HandleEvents() { return platform::DeliverPendingEvents(); }

}  // namespace qzdev::faults
