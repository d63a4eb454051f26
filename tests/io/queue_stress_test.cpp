// Several threads queue output to one unit while its sends fail now and then
// and the controlling thread stops and starts it. Every report the unit
// accepted must reach the device once and in the order its producer queued
// it, unless the unit was stopping when its one failed attempt was made: a
// stop drains the queue and does not retry what fails then.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "support/forwarding_handle.h"
#include "support/sim_fixture.h"
#include "support/test_driver.h"

namespace qzdev {
namespace {

constexpr int kProducers = 4;
constexpr int kReportsPerProducer = 1000;
constexpr int kStopStartCycles = 30;
constexpr uint64_t kFailEvery = 7;  // every seventh send fails

// A report's tag: which producer queued it and its number there.
struct Tag {
    int producer;
    int seq;
    auto operator<=>(const Tag&) const = default;
};

std::vector<uint8_t> TaggedReport(Tag tag) {
    return {3, static_cast<uint8_t>(tag.producer), static_cast<uint8_t>(tag.seq >> 8), static_cast<uint8_t>(tag.seq), 0,
            0};
}

Tag TagOf(std::span<const uint8_t> report) { return {report[1], (report[2] << 8) | report[3]}; }

// One send the write thread made, in the order it made them.
struct Attempt {
    Tag tag;
    bool ok;
    bool whileStopping;
};

// A simulated bus whose handles fail every kFailEvery-th send and log every
// send, failed or not, with whether the unit was stopping then.
class FlakySendBus final : public platform::sim::SimBus {
public:
    std::unique_ptr<platform::HidHandle> open(const std::string& path) override {
        std::unique_ptr<platform::HidHandle> inner = SimBus::open(path);
        if (!inner) return nullptr;
        return std::make_unique<Handle>(std::move(inner), *this);
    }

    void watch(const Unit* unit) { unit_.store(unit); }
    std::vector<Attempt> attempts() const {
        std::lock_guard lock(mutex_);
        return attempts_;
    }

private:
    class Handle final : public test::ForwardingHandle {
    public:
        Handle(std::unique_ptr<platform::HidHandle> inner, FlakySendBus& bus)
            : ForwardingHandle(std::move(inner)), bus_(bus) {}
        bool setFeature(std::span<const uint8_t> report) override { return bus_.send(inner(), report); }
        bool writeOutput(std::span<const uint8_t> report) override { return bus_.send(inner(), report); }

    private:
        FlakySendBus& bus_;
    };

    bool send(platform::HidHandle& inner, std::span<const uint8_t> report) {
        const Unit* unit = unit_.load();
        const bool stopping = unit != nullptr && unit->stopRequested();
        const bool ok = ++sends_ % kFailEvery != 0 && inner.setFeature(report);
        std::lock_guard lock(mutex_);
        attempts_.push_back({TagOf(report), ok, stopping});
        return ok;
    }

    std::atomic<const Unit*> unit_{nullptr};
    std::atomic<uint64_t> sends_{0};
    mutable std::mutex mutex_;
    std::vector<Attempt> attempts_;
};

TEST(QueueStressTest, EveryAcceptedReportIsSentOnceInItsProducersOrderOrLostToADrain) {
    FlakySendBus bus;
    const platform::sim::SimDeviceId device = bus.addDevice(test::MakerDevice(100));
    static const DriverTraits kTraits{12, UnitFamily::Hid, OutputStep::FeatureSend, {}, 8};
    UnitPtr unit = test::MakeRecordingDriver(bus, kTraits, bus.pathOf(device));
    bus.watch(unit.get());
    unit->Start();

    // Each producer queues its reports in order, each until it is accepted.
    std::atomic<int> producersDone{0};
    std::atomic<uint64_t> refused{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int seq = 0; seq < kReportsPerProducer; ++seq) {
                while (unit->QueueReport(TaggedReport({p, seq})) != 0) {
                    ++refused;
                    // Full: give the write thread a moment, as a client would.
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                }
            }
            ++producersDone;
        });
    }
    // Stops and starts while the producers run; each stop drains the queue.
    // Runs of a few passes and of a fraction of one (a run starts with no
    // release, so its first pass may wait the whole 10 ms).
    for (int cycle = 0; cycle < kStopStartCycles || producersDone.load() < kProducers; ++cycle) {
        std::this_thread::sleep_for(std::chrono::milliseconds(cycle % 3 == 0 ? 1 : 25));
        unit->Stop();
        if (cycle % 2 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // reports wait meanwhile
        unit->Start();
    }
    for (std::thread& t : producers) t.join();
    unit->Stop();  // the last drain
    EXPECT_EQ(unit->queuedReports(), 0u);
    bus.watch(nullptr);

    std::map<Tag, int> sent;  // times sent
    std::map<Tag, const Attempt*> last;
    std::array<int, kProducers> lastSent;
    lastSent.fill(-1);
    int outOfOrder = 0;
    const std::vector<Attempt> attempts = bus.attempts();
    for (const Attempt& a : attempts) {
        last[a.tag] = &a;
        if (!a.ok) continue;
        ++sent[a.tag];
        if (a.tag.seq <= lastSent[a.tag.producer]) ++outOfOrder;
        lastSent[a.tag.producer] = a.tag.seq;
    }
    int lostToDrain = 0, lostOtherwise = 0, sentTwice = 0, foreign = 0;
    for (int p = 0; p < kProducers; ++p) {
        for (int seq = 0; seq < kReportsPerProducer; ++seq) {
            const auto times = sent.find({p, seq});
            if (times != sent.end()) {
                sentTwice += times->second > 1;
                continue;
            }
            // Never sent: its last attempt failed during a stop's drain.
            const auto it = last.find({p, seq});
            if (it != last.end() && !it->second->ok && it->second->whileStopping) ++lostToDrain;
            else ++lostOtherwise;
        }
    }
    for (const auto& [tag, times] : sent)
        foreign += tag.producer < 0 || tag.producer >= kProducers || tag.seq >= kReportsPerProducer;
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(sentTwice, 0);
    EXPECT_EQ(lostOtherwise, 0);
    EXPECT_EQ(foreign, 0);
    // The run did what it is for: reports were refused, retried and drained.
    const auto failedRunning =
        std::count_if(attempts.begin(), attempts.end(), [](const Attempt& a) { return !a.ok && !a.whileStopping; });
    const auto drained =
        std::count_if(attempts.begin(), attempts.end(), [](const Attempt& a) { return a.whileStopping; });
    EXPECT_GT(refused.load(), 0u);
    EXPECT_GT(failedRunning, 0);
    EXPECT_GT(drained, 0);
    std::cout << attempts.size() << " sends, " << failedRunning << " failed and retried, " << drained
              << " while stopping, " << lostToDrain << " reports lost to a failed send in a drain, " << refused.load()
              << " refusals" << std::endl;
}

}  // namespace
}  // namespace qzdev
