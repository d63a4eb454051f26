#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "io/output_steps.h"
#include "io/report_queue.h"

namespace qzdev {
namespace {

using Bytes = std::vector<uint8_t>;

// The reports of one take, copied out.
std::vector<Bytes> Copied(const GuardedReportQueue::Taken& taken) {
    std::vector<Bytes> reports;
    for (size_t i = 0; i < taken.size(); ++i) reports.emplace_back(taken[i].begin(), taken[i].end());
    return reports;
}

// Takes every waiting report and finishes with them.
std::vector<Bytes> Drained(GuardedReportQueue& queue) {
    std::vector<Bytes> reports;
    for (auto taken = queue.TakeWaiting(); !taken.empty(); taken = queue.TakeWaiting()) {
        for (Bytes& report : Copied(taken)) reports.push_back(std::move(report));
        queue.GiveBack(taken.size(), false);
    }
    return reports;
}

std::vector<Bytes> Numbered(uint8_t first, uint8_t last) {
    std::vector<Bytes> reports;
    for (int i = first; i <= last; ++i) reports.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i)});
    return reports;
}

TEST(GuardedReportQueue, HoldsAtMostTheLimitAndKeepsOrderAcrossAFailureInATake) {
    GuardedReportQueue queue;
    ASSERT_TRUE(queue.Reserve(8));
    for (const Bytes& report : Numbered(0, 24)) EXPECT_TRUE(queue.PushBack(report));
    EXPECT_FALSE(queue.PushBack(Bytes{99}));  // the 26th is refused
    EXPECT_EQ(queue.Count(), 25u);

    const GuardedReportQueue::Taken taken = queue.TakeWaiting();
    ASSERT_EQ(taken.size(), 25u);
    // While the take is out, 25 more may wait, in slots of their own.
    for (const Bytes& report : Numbered(25, 49)) EXPECT_TRUE(queue.PushBack(report));
    EXPECT_FALSE(queue.PushBack(Bytes{99}));
    EXPECT_EQ(Copied(taken), Numbered(0, 24));

    // The eleventh send failed: it and the ones not sent go back before the
    // newer ones, past the limit, and no report is taken in while they wait.
    queue.GiveBack(10, true);
    EXPECT_EQ(queue.Count(), 40u);
    EXPECT_FALSE(queue.PushBack(Bytes{99}));
    EXPECT_EQ(Drained(queue), Numbered(10, 49));
    EXPECT_TRUE(queue.IsEmpty());
    // The slots go round: a full queue again, taken and given back whole.
    for (const Bytes& report : Numbered(50, 74)) EXPECT_TRUE(queue.PushBack(report));
    EXPECT_EQ(Drained(queue), Numbered(50, 74));
}

TEST(GuardedReportQueue, RefusesWhatNoSlotHolds) {
    GuardedReportQueue unreserved;
    EXPECT_FALSE(unreserved.PushBack(Bytes{1}));
    GuardedReportQueue queue;
    ASSERT_TRUE(queue.Reserve(4));
    EXPECT_FALSE(queue.PushBack(Bytes{1, 2, 3, 4, 5}));
    EXPECT_TRUE(queue.PushBack(Bytes{1, 2, 3, 4}));
    EXPECT_TRUE(queue.PushBack(Bytes{}));  // an empty report is the send's to refuse
    EXPECT_EQ(Drained(queue), (std::vector<Bytes>{{1, 2, 3, 4}, {}}));
}

// A take is as many passes as run without waiting, each on a release: a
// report put back for a retry waits for the pass to time out unless another
// release comes; with nothing queued and no stop the pass waits until a
// report is queued. The same whether a take is given back and the next
// awaited in two calls or in one (true: GiveBackAndAwaitTake, as the write
// thread does).
class TakeAfterTake : public testing::TestWithParam<bool> {};

TEST_P(TakeAfterTake, RunsThePassesThatHaveReleases) {
    using std::chrono::milliseconds;
    GuardedReportQueue queue;
    ASSERT_TRUE(queue.Reserve(8));
    std::atomic<bool> stop{false};
    const auto next = [&](size_t finished, bool retry, milliseconds pass) {
        if (GetParam()) return queue.GiveBackAndAwaitTake(finished, retry, pass, stop);
        queue.GiveBack(finished, retry);
        return queue.AwaitTake(pass, stop);
    };
    ASSERT_TRUE(queue.PushBack(Bytes{1}));
    ASSERT_EQ(queue.AwaitTake(milliseconds(10), stop).size(), 1u);
    auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(next(0, true, milliseconds(10)).size(), 1u);  // no release: after the pass
    EXPECT_GE(std::chrono::steady_clock::now() - before, milliseconds(10));
    queue.GiveBack(1, false);

    // Three reports, the second fails: the retry has the third's release,
    // so it goes at once and alone; the third then waits for the pass.
    for (const Bytes& report : Numbered(1, 3)) ASSERT_TRUE(queue.PushBack(report));
    ASSERT_EQ(queue.AwaitTake(milliseconds(10), stop).size(), 3u);
    auto taken = next(1, true, milliseconds(10000));
    EXPECT_EQ(Copied(taken), Numbered(2, 2));
    before = std::chrono::steady_clock::now();
    taken = next(1, false, milliseconds(10));
    EXPECT_GE(std::chrono::steady_clock::now() - before, milliseconds(10));
    EXPECT_EQ(Copied(taken), Numbered(3, 3));

    queue.Release();  // a stop's release ends a pass with nothing queued
    stop.store(true);
    EXPECT_TRUE(next(1, false, milliseconds(10000)).empty());
}

INSTANTIATE_TEST_SUITE_P(GuardedReportQueue, TakeAfterTake, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("UnderOneLock") : std::string("InTwoCalls");
                         });

TEST(OutputSteps, EightByteFormPadsWithFillerAndKeepsLongerReports) {
    EXPECT_EQ(PadToEightBytes({14, 8}), (Bytes{14, 8, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD}));
    EXPECT_EQ(PadToEightBytes({1, 2, 3, 4, 5, 6, 7, 8}), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(PadToEightBytes({1, 2, 3, 4, 5, 6, 7, 8, 9}).size(), 9u);
}

}  // namespace
}  // namespace qzdev
