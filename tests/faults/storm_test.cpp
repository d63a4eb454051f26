// Ten thousand plugs and pulls, on known and new paths, across units of five
// types (the panel and two of the small-device family among them) while
// every present unit floods input and the panels take output from a thread
// of the client's and from inside the input callback. The test keeps its own
// model of what the registry must do with each event and checks against it:
// the device-change callbacks, the index every record arrives with, the
// registry at the end, and the fate of every output report accepted.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "faults/fault_support.h"
#include "platform/program_loop.h"
#include "platform/sim/sim_paths.h"
#include "product_table.h"
#include "support/device_change.h"
#include "unit_listing.h"

namespace qzdev::faults {
namespace {

using platform::sim::PathKey;
using platform::sim::SimDeviceId;
using platform::sim::SimDeviceModel;

constexpr int kPanel = 12;
constexpr int kPanelSlots = 4;
constexpr int kSteps = 10000;
constexpr uint32_t kDefaultSeed = 20240611;
// Devices are numbered by the marker their input carries, which some
// records pass on in a single byte.
constexpr size_t kMaxDevices = 100;
// The fifth segment byte of every display report this test queues.
constexpr uint8_t kOutputTag = 0xA5;

struct StormType {
    int type;
    const char* model;
    int devicesAtStart;
};

constexpr StormType kStormTypes[] = {
    {12, "zephal-v1.rec", 5},  // one panel more than there are slots; every other one of version 2
    {18, "telun.rec", 10},     // small-device family
    {11, "maros.rec", 6},      // small-device family
    {6, "type06.rec", 4},     {2, "type02.rec", 8},
};

using Change = test::DeviceChange;

std::string Describe(const std::vector<Change>& changes) {
    std::ostringstream text;
    for (const Change& c : changes) PrintTo(c, &text);
    return text.str();
}

struct StormDevice {
    SimDeviceId id = 0;
    int type = 0;
    std::string port;
};

// An output report the library accepted (result 0): its number, the panel
// it went to and how many removals that panel had been through before.
struct Accepted {
    uint32_t seq;
    int index;
    int removalsBefore;
};

// Shared by the controlling thread, the feeder, the output thread and the
// callbacks.
struct Storm {
    // Published by the controlling thread: entries below deviceCount are
    // never changed again, so any thread may read them.
    std::array<StormDevice, kMaxDevices> devices;
    std::atomic<size_t> deviceCount{0};

    std::mutex mutex;                                          // guards the members up to `accepted`
    std::array<std::set<std::string>, kMaxDevices> pathsEver;  // by device number
    std::map<std::string, std::pair<int, int>> owner;          // path key -> (type, index)
    std::map<int, uint64_t> recordsByType;
    uint64_t misdirected = 0;
    std::string firstMisdirected;
    std::vector<Accepted> accepted;

    std::atomic<uint32_t> nextSeq{1};
    std::array<std::atomic<int>, kPanelSlots> removals{};
    std::array<std::atomic<uint64_t>, 5> results{};  // by result code 0 to 4
    std::atomic<uint64_t> otherResults{0};
    std::atomic<uint64_t> callbackQueries{0};
    std::atomic<uint64_t> callbackQueryFailures{0};

    // Controlling thread only.
    std::vector<Change> changes;
    std::thread::id controller;
    int wrongThread = 0;
};
Storm* g_storm = nullptr;

enum class Source { ClientThread, InputCallback };

// Queues one display report with a number of its own to panel `index`.
int QueuePanelOutput(int index, Source source) {
    Storm& s = *g_storm;
    const uint32_t seq = s.nextSeq.fetch_add(1);
    const uint8_t segments[5] = {static_cast<uint8_t>(seq >> 24), static_cast<uint8_t>(seq >> 16),
                                 static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq), kOutputTag};
    const int removalsBefore = s.removals[index].load();
    const int result = source == Source::ClientThread ? QZDEV_ZephalSetAltSegs(index, segments)
                                                      : QZDEV_ZephalSetHdgSegs(index, segments);
    if (result >= 0 && result <= 4) ++s.results[result];
    else ++s.otherResults;
    if (result == QZDEV_OK) {
        std::lock_guard lock(s.mutex);
        s.accepted.push_back({seq, index, removalsBefore});
    }
    return result;
}

// A record must come from a unit placed for a path its device has had.
int OnStormInput(int type, uint16_t index, const void* record) {
    Storm& s = *g_storm;
    const uint32_t marker = MarkerOf(type, record);
    {
        std::lock_guard lock(s.mutex);
        ++s.recordsByType[type];
        bool right = false;
        if (marker < s.deviceCount.load() && s.devices[marker].type == type) {
            for (const std::string& path : s.pathsEver[marker]) {
                const auto it = s.owner.find(path);
                if (it != s.owner.end() && it->second == std::pair<int, int>{type, index}) right = true;
            }
        }
        if (!right && s.misdirected++ == 0) {
            s.firstMisdirected = "type " + std::to_string(type) + " index " + std::to_string(index) + " marker " +
                                 std::to_string(marker);
        }
    }
    // Any unit's details, as a client showing them might ask: here the
    // small devices' slots, which the controlling thread fills meanwhile.
    for (int slimType : {18, 11}) {
        const int slots = ProductRowForType(slimType)->slots;
        DeviceInfo info;
        info.size = QZDEV_DEVICE_INFO_SIZE;
        const int result =
            QZDEV_GetDeviceInfo(slimType, static_cast<int>(marker % static_cast<uint32_t>(slots)), &info);
        if (result != QZDEV_OK && result != QZDEV_ERR_NOT_CONNECTED) ++s.callbackQueryFailures;
    }
    if (type == kPanel && marker % 4 == 0) {
        // The panel's own accessors from inside the callback.
        QueuePanelOutput(index, Source::InputCallback);
        int16_t steps[6];
        uint32_t switches = 0;
        const int read =
            QZDEV_ZephalGetInputs(index, &steps[0], &steps[1], &steps[2], &steps[3], &steps[4], &steps[5], &switches);
        ++s.callbackQueries;
        if (read != QZDEV_OK && read != QZDEV_ERR_NOT_CONNECTED) ++s.callbackQueryFailures;
    }
    return 0;
}

int OnStormChange(int type, uint16_t index, int event) {
    Storm& s = *g_storm;
    if (std::this_thread::get_id() != s.controller) ++s.wrongThread;
    s.changes.push_back({type, index, event});
    if (type == kPanel && event == QZDEV_EVENT_REMOVED && index < kPanelSlots) ++s.removals[index];
    return 0;
}

class StormTest : public FaultTest {
protected:
    void SetUp() override {
        FaultTest::SetUp();
        storm_ = std::make_unique<Storm>();
        g_storm = storm_.get();
        g_storm->controller = std::this_thread::get_id();
        for (const StormType& t : kStormTypes) models_[t.type] = LoadModel(t.model);
        panelV2_ = LoadModel("zephal-v2.rec");
        bus().setReceiveObserver([this](SimDeviceId, const platform::sim::SimReceivedReport&) {
            {
                std::lock_guard lock(receivedMutex_);
                ++receivedCount_;
            }
            receivedChanged_.notify_all();
        });
    }

    void TearDown() override {
        done_.store(true);  // should a phase have left the floods running
        if (feeder_.joinable()) feeder_.join();
        if (output_.joinable()) output_.join();
        FaultTest::TearDown();
        g_storm = nullptr;
    }

    // Adds a device of `type` on `port` (a new one, or one that a device of
    // the same type already uses: a copy on the same port), as the device
    // numbered next. False when the test's table is full.
    bool AddDevice(int type, const std::string& port) {
        Storm& s = *storm_;
        const size_t number = s.deviceCount.load();
        if (number >= kMaxDevices) return false;
        // Panels of version 2.00 and above take 8-byte output reports.
        SimDeviceModel model = type == kPanel && number % 2 == 1 ? panelV2_ : models_.at(type);
        model.physicalPath = port;
        const SimDeviceId id = bus().addDevice(std::move(model));
        s.devices[number] = StormDevice{id, type, port};
        {
            std::lock_guard lock(s.mutex);
            s.pathsEver[number].insert(PathKey(bus().pathOf(id)));
        }
        s.deviceCount.store(number + 1);
        pending_.push_back({true, PathKey(bus().pathOf(id)), type});
        ++presentOnPath_[pending_.back().path];
        return true;
    }

    void Unplug(size_t number) {
        const StormDevice& d = storm_->devices[number];
        pending_.push_back({false, PathKey(bus().pathOf(d.id)), d.type});
        --presentOnPath_[pending_.back().path];
        bus().unplug(d.id);
    }

    void Plug(size_t number) {
        const StormDevice& d = storm_->devices[number];
        bus().plug(d.id);
        const std::string path = PathKey(bus().pathOf(d.id));
        {
            std::lock_guard lock(storm_->mutex);
            storm_->pathsEver[number].insert(path);
        }
        pending_.push_back({true, path, d.type});
        ++presentOnPath_[path];
    }

    // Whether a device is present on the path now, as the test's own
    // bookkeeping of its plugs and pulls has it.
    bool PresentAt(const std::string& pathKey) const {
        const auto it = presentOnPath_.find(pathKey);
        return it != presentOnPath_.end() && it->second > 0;
    }

    // The same, as the bus has it.
    bool PresentOnBus(const std::string& pathKey) const {
        for (size_t i = 0; i < storm_->deviceCount.load(); ++i) {
            const SimDeviceId id = storm_->devices[i].id;
            if (bus_->present(id) && PathKey(bus_->pathOf(id)) == pathKey) return true;
        }
        return false;
    }

    // What discovery does with the devices present at QZDEV_Init.
    void ModelDiscovery() {
        for (size_t i = 0; i < storm_->deviceCount.load(); ++i) {
            const StormDevice& d = storm_->devices[i];
            if (bus().present(d.id)) Place(PathKey(bus().pathOf(d.id)), d.type);
        }
        pending_.clear();  // what happened before QZDEV_Init is not delivered
    }

    // The model's placement of a new path: the lowest empty slot, or none.
    int Place(const std::string& path, int type) {
        std::vector<std::string>& slots = slots_[type];
        if (static_cast<int>(slots.size()) >= ProductRowForType(type)->slots) return -1;
        slots.push_back(path);
        connected_[path] = true;
        std::lock_guard lock(storm_->mutex);
        storm_->owner[path] = {type, static_cast<int>(slots.size()) - 1};
        return static_cast<int>(slots.size()) - 1;
    }

    std::optional<std::pair<int, int>> OwnerOf(const std::string& path) {
        std::lock_guard lock(storm_->mutex);
        const auto it = storm_->owner.find(path);
        if (it == storm_->owner.end()) return std::nullopt;
        return it->second;
    }

    // Works out what the registry must do with the events announced since
    // the last pass, then lets the library handle them and compares.
    void HandlePending() {
        std::vector<Change> expected;
        for (const PendingEvent& event : pending_) {
            const auto owner = OwnerOf(event.path);
            if (!event.arrival) {
                if (!owner) continue;  // a path nobody owns
                connected_[event.path] = false;
                expected.push_back({owner->first, owner->second, QZDEV_EVENT_REMOVED});
            } else if (owner) {
                connected_[event.path] = true;  // the same unit, restarted
                expected.push_back({owner->first, owner->second, QZDEV_EVENT_ARRIVED});
            } else if (PresentAt(event.path)) {  // a new path is identified by opening it
                const int index = Place(event.path, event.type);
                if (index >= 0) expected.push_back({event.type, index, QZDEV_EVENT_ARRIVED});
            }
        }
        const size_t announced = pending_.size();
        pending_.clear();
        const size_t before = storm_->changes.size();
        const int handled = platform::DeliverPendingEvents();
        const std::vector<Change> actual(storm_->changes.begin() + static_cast<std::ptrdiff_t>(before),
                                         storm_->changes.end());
        if (static_cast<size_t>(handled) != announced)
            Problem("handled " + std::to_string(handled) + " of " + std::to_string(announced) + " events");
        if (actual != expected) Problem("changes " + Describe(actual) + ", expected " + Describe(expected));
        int panels = 0;
        for (const std::string& path : slots_[kPanel]) panels += connected_[path];
        if (QZDEV_ZephalGetCount() != panels)
            Problem(std::to_string(QZDEV_ZephalGetCount()) + " panels connected, expected " + std::to_string(panels));
    }

    // The registry against the model and against what is present on the
    // bus; returns the connected units by type.
    std::map<int, size_t> CheckRegistry(const std::string& when) {
        std::map<int, size_t> connected;
        size_t modelled = 0;
        for (const auto& [type, slots] : slots_) modelled += slots.size();
        const std::vector<UnitSummary> units = ListUnits();
        if (units.size() != modelled)
            Problem(when + ": " + std::to_string(units.size()) + " units, expected " + std::to_string(modelled));
        for (const UnitSummary& unit : units) {
            const auto& slots = slots_[unit.typeCode];
            const std::string path = PathKey(unit.devicePath);
            const std::string where =
                when + ": type " + std::to_string(unit.typeCode) + " index " + std::to_string(unit.index);
            if (unit.index >= static_cast<int>(slots.size()) || slots[unit.index] != path)
                Problem(where + " holds " + unit.devicePath);
            if (unit.connected != PresentOnBus(path)) Problem(where + ": connected flag differs from the bus");
            if (unit.connected != connected_[path]) Problem(where + ": connected flag differs from the model");
            if (UnitAt(unit.typeCode, unit.index)->running() != unit.connected)
                Problem(where + ": running while not connected, or the other way round");
            connected[unit.typeCode] += unit.connected;
        }
        return connected;
    }

    // Nothing may be asserted while standard output is quiet: a problem is
    // kept, with the phase it came up in, and checked after.
    void Problem(const std::string& text) {
        if (problems_.size() < 20) problems_.push_back(phase_ + ": " + text);
        ++problemCount_;
    }

    // The phases of the storm, in order; each names itself in the problems
    // it finds.
    void PlugTheFirstDevices();
    void StartLibraryAndFloods();
    void PlugAndPull();
    void CalmEnd();
    void StopFloodsAndClose();
    // The checks made after the phases, each under its own name.
    void ExpectNoProblems();
    void ExpectCallbacksOnTheirThreadsAndUnits();
    void ExpectEveryOutputReportAccountedFor();
    void PrintSummary() const;

    struct PendingEvent {
        bool arrival;
        std::string path;
        int type;
    };

    std::unique_ptr<Storm> storm_;
    std::map<int, SimDeviceModel> models_;
    SimDeviceModel panelV2_;
    std::vector<PendingEvent> pending_;
    std::map<int, std::vector<std::string>> slots_;  // the model registry: path by index
    std::map<std::string, bool> connected_;
    std::map<std::string, int> presentOnPath_;  // path key -> devices present on it (0 or 1)
    // Waits until the panels have received `count` reports in all.
    bool WaitForReceived(uint64_t count) {
        std::unique_lock lock(receivedMutex_);
        return receivedChanged_.wait_for(lock, kPatience, [&] { return receivedCount_.load() >= count; });
    }

    std::mt19937 random_;
    uint32_t seed_ = 0;
    std::string phase_ = "set-up";
    int nextPort_ = 1;
    std::atomic<bool> done_{false};  // the floods end
    std::atomic<uint64_t> inputQueued_{0};
    std::thread feeder_, output_;
    size_t added_ = 0;  // devices added during the storm
    uint64_t passes_ = 0;
    std::map<int, size_t> connectedAtEnd_;
    std::array<bool, kPanelSlots> panelConnectedAtClose_{};
    // Of the output checks, for the summary.
    size_t outputReceived_ = 0;
    uint64_t lostAtRemoval_ = 0, droppedAtClose_ = 0;

    std::vector<std::string> problems_;
    size_t problemCount_ = 0;
    std::atomic<uint64_t> receivedCount_{0};
    std::mutex receivedMutex_;
    std::condition_variable receivedChanged_;
};

uint32_t StormSeed() {
    const char* text = std::getenv("QZDEV_FAULT_SEED");
    return text != nullptr ? static_cast<uint32_t>(std::strtoul(text, nullptr, 0)) : kDefaultSeed;
}

std::string FreshPort(int& nextPort) { return "usb-storm-" + std::to_string(nextPort++) + "/input0"; }

// Every type's devices on ports of their own; a fifth of them are out when
// the library starts.
void StormTest::PlugTheFirstDevices() {
    phase_ = "first devices";
    Storm& s = *storm_;
    for (const StormType& t : kStormTypes)
        for (int i = 0; i < t.devicesAtStart; ++i)
            if (!AddDevice(t.type, FreshPort(nextPort_))) Problem("the device table is full");
    for (size_t i = 0; i < s.deviceCount.load(); ++i)
        if (random_() % 5 == 0) Unplug(i);
    ModelDiscovery();
}

// QZDEV_Init, the callbacks, and the floods: input to every present unit,
// output to the panels from a thread of the client's.
void StormTest::StartLibraryAndFloods() {
    phase_ = "start";
    Storm& s = *storm_;
    if (QZDEV_Init(&instance_) != 0) Problem("QZDEV_Init failed");
    QZDEV_SetInputCallback(OnStormInput);
    QZDEV_SetDeviceChangeCallback(OnStormChange);
    feeder_ = std::thread([this, &s] {
        while (!done_.load()) {
            const size_t n = s.deviceCount.load();
            for (size_t i = 0; i < n; ++i) {
                const StormDevice& d = s.devices[i];
                if (bus().undeliveredInput(d.id) >= 4) continue;
                if (bus().queueInput(d.id, MarkedReport(d.type, static_cast<uint32_t>(i)))) ++inputQueued_;
            }
            // The input rate: at most one report per unit per pass.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    output_ = std::thread([this] {
        std::minstd_rand pick(seed_);
        while (!done_.load()) {
            if (QueuePanelOutput(static_cast<int>(pick() % kPanelSlots), Source::ClientThread) != QZDEV_OK)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));  // full or gone: slow down
        }
    });
}

// The storm: kSteps plugs, pulls and new devices, with the events handled
// and compared with the model after every third step or so.
void StormTest::PlugAndPull() {
    phase_ = "plugs and pulls";
    Storm& s = *storm_;
    for (int step = 0; step < kSteps; ++step) {
        const unsigned action = random_() % 1000;
        if (action < 8 && s.deviceCount.load() < kMaxDevices) {
            // A new device: on a port of its own, or a copy on a port in use.
            const StormType& t = kStormTypes[random_() % std::size(kStormTypes)];
            std::vector<std::string> ports;
            for (size_t i = 0; i < s.deviceCount.load(); ++i)
                if (s.devices[i].type == t.type) ports.push_back(s.devices[i].port);
            const std::string port =
                !ports.empty() && random_() % 2 == 0 ? ports[random_() % ports.size()] : FreshPort(nextPort_);
            added_ += AddDevice(t.type, port);
        } else {
            const size_t number = random_() % s.deviceCount.load();
            if (bus().present(s.devices[number].id)) Unplug(number);
            else Plug(number);
        }
        if (random_() % 3 == 0) {  // events pile up between some passes
            HandlePending();
            ++passes_;
        }
    }
    HandlePending();
    CheckRegistry("after the storm");
}

// Every device plugged in again, and output flows until each connected
// panel has received a good many more reports, none of which may be lost
// (no removal comes after them), though the first sends to each panel fail
// and are retried.
void StormTest::CalmEnd() {
    phase_ = "calm end";
    Storm& s = *storm_;
    for (size_t i = 0; i < s.deviceCount.load(); ++i)
        if (!bus().present(s.devices[i].id)) Plug(i);
    HandlePending();
    for (size_t i = 0; i < s.deviceCount.load(); ++i) {
        if (s.devices[i].type != kPanel) continue;
        platform::sim::SimFaults faults;
        faults.sendFailures = 3;
        bus().setFaults(s.devices[i].id, faults);
    }
    int panelsConnected = 0;
    for (int i = 0; i < kPanelSlots; ++i) panelsConnected += UnitAt(kPanel, i) && UnitAt(kPanel, i)->connected();
    if (!WaitForReceived(receivedCount_.load() + 100u * static_cast<uint64_t>(panelsConnected)))
        Problem("output stopped flowing after the storm");
}

void StormTest::StopFloodsAndClose() {
    phase_ = "close";
    done_.store(true);
    if (feeder_.joinable()) feeder_.join();
    if (output_.joinable()) output_.join();
    connectedAtEnd_ = CheckRegistry("at the end");
    for (int i = 0; i < kPanelSlots; ++i) {
        const Unit* panel = UnitAt(kPanel, i);
        panelConnectedAtClose_[i] = panel != nullptr && panel->connected();
    }
    if (QZDEV_Close() != 0) Problem("QZDEV_Close failed");
}

void StormTest::ExpectNoProblems() {
    EXPECT_TRUE(problems_.empty()) << problemCount_ << " problems, the first ones:\n"
                                   << [&] {
                                          std::string text;
                                          for (const std::string& p : problems_) text += "  " + p + "\n";
                                          return text;
                                      }();
}

// Every callback on its thread, every record from a unit placed for a path
// its device has had, every query from inside a callback answered.
void StormTest::ExpectCallbacksOnTheirThreadsAndUnits() {
    SCOPED_TRACE("callbacks");
    Storm& s = *storm_;
    EXPECT_EQ(s.wrongThread, 0);
    std::map<int, uint64_t> recordsByType;
    {
        std::lock_guard lock(s.mutex);
        EXPECT_EQ(s.misdirected, 0u) << "first: " << s.firstMisdirected;
        recordsByType = s.recordsByType;
    }
    for (const StormType& t : kStormTypes) EXPECT_GT(recordsByType[t.type], 0u) << "type " << t.type;
    EXPECT_EQ(s.results[QZDEV_ERR_INDEX].load() + s.results[QZDEV_ERR_NO_MEMORY].load() + s.otherResults.load(), 0u);
    EXPECT_EQ(s.callbackQueryFailures.load(), 0u);
}

// Every output report accepted was received once, or was dropped where
// the library drops reports: drained at a removal to a device that was
// gone, or still waiting in a stopped unit when QZDEV_Close came.
void StormTest::ExpectEveryOutputReportAccountedFor() {
    SCOPED_TRACE("output reports");
    Storm& s = *storm_;
    std::map<uint32_t, int> received;  // seq -> times
    uint64_t foreign = 0;
    for (size_t i = 0; i < s.deviceCount.load(); ++i) {
        if (s.devices[i].type != kPanel) continue;
        for (const auto& report : bus().received(s.devices[i].id)) {
            const auto& b = report.bytes;
            // 6 bytes, or 8 with two filler bytes from a panel of version 2.
            const bool padded = b.size() == 8 && b[6] == 0xDD && b[7] == 0xDD;
            if ((b.size() != 6 && !padded) || (b[0] != 9 && b[0] != 7) || b[5] != kOutputTag) {
                ++foreign;
                continue;
            }
            ++received[(uint32_t{b[1]} << 24) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 8) | b[4]];
        }
    }
    uint64_t lostUnexplained = 0, duplicated = 0;
    std::set<uint32_t> acceptedSeqs;
    // Lost at removals, by panel and by the removals it had been through when
    // the report was accepted. The queue holds at most kMostHeld (25
    // waiting and the 25 the write thread may have taken, which a failed
    // send puts back): what a removal's drain loses, plus what was queued
    // after that drain while the unit was stopping and is lost at a later
    // removal, is at most twice that.
    std::map<std::pair<int, int>, uint64_t> lostByEpoch;
    constexpr uint64_t kMostLostPerEpoch = 2 * GuardedReportQueue::kMostHeld;
    for (const Accepted& a : s.accepted) {
        acceptedSeqs.insert(a.seq);
        const auto it = received.find(a.seq);
        if (it != received.end()) {
            duplicated += it->second > 1;
            continue;
        }
        if (s.removals[a.index].load() > a.removalsBefore) {
            ++lostAtRemoval_;
            ++lostByEpoch[{a.index, a.removalsBefore}];
        } else if (!panelConnectedAtClose_[a.index]) {
            ++droppedAtClose_;
        } else {
            ++lostUnexplained;
        }
    }
    for (const auto& [where, lost] : lostByEpoch)
        EXPECT_LE(lost, kMostLostPerEpoch) << "panel " << where.first << " after removal " << where.second;
    uint64_t neverAccepted = 0;
    for (const auto& [seq, times] : received) neverAccepted += acceptedSeqs.count(seq) == 0;
    EXPECT_EQ(lostUnexplained, 0u);
    EXPECT_EQ(duplicated, 0u);
    EXPECT_EQ(neverAccepted, 0u);
    EXPECT_EQ(foreign, 0u);
    EXPECT_GT(received.size(), 0u);
    outputReceived_ = received.size();
}

void StormTest::PrintSummary() const {
    const Storm& s = *storm_;
    std::cout << "storm: " << kSteps << " steps, " << s.changes.size() << " device changes in " << passes_
              << " passes, " << s.deviceCount.load() << " devices (" << added_ << " added during the storm), "
              << inputQueued_.load() << " input reports queued\n  records by type:";
    for (const auto& [type, n] : s.recordsByType) std::cout << " " << type << ":" << n;
    std::cout << "\n  connected at the end by type:";
    for (const auto& [type, n] : connectedAtEnd_) std::cout << " " << type << ":" << n;
    std::cout << "\n  output: " << s.accepted.size() << " accepted, " << s.results[QZDEV_ERR_QUEUE_FULL].load()
              << " refused (queue full), " << s.results[QZDEV_ERR_NOT_CONNECTED].load() << " refused (not connected); "
              << outputReceived_ << " received, " << lostAtRemoval_ << " drained to a device that was gone, "
              << droppedAtClose_ << " dropped at QZDEV_Close" << std::endl;
}

TEST_F(StormTest, PlugsAndPullsUnderInputAndOutputFloodsKeepEveryUnitAndReportInPlace) {
    seed_ = StormSeed();
    std::cout << "storm seed " << seed_ << " (QZDEV_FAULT_SEED overrides it)" << std::endl;
    RecordProperty("seed", std::to_string(seed_));
    random_.seed(seed_);
    // Units beyond a full table find no slot; a unit restarted while its
    // device is pulled again finds nothing to open.
    diagnostics().Expect("no free slot of type");
    diagnostics().Expect("cannot reopen");

    PlugTheFirstDevices();
    {
        QuietStdout quiet;
        StartLibraryAndFloods();
        PlugAndPull();
        CalmEnd();
        StopFloodsAndClose();
    }
    ExpectNoProblems();
    ExpectCallbacksOnTheirThreadsAndUnits();
    ExpectEveryOutputReportAccountedFor();
    PrintSummary();
}

}  // namespace
}  // namespace qzdev::faults
