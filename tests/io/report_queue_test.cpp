#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "io/output_steps.h"
#include "io/report_queue.h"

namespace qzdev {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Taken(GuardedReportQueue& queue) {
    const auto report = queue.PopFront();
    return report ? Bytes(report->begin(), report->end()) : Bytes{0xEE, 0xEE};
}

TEST(GuardedReportQueue, HoldsAtMostTheLimitAndKeepsOrder) {
    GuardedReportQueue queue;
    ASSERT_TRUE(queue.Reserve(8));
    for (uint8_t i = 0; i < 25; ++i) EXPECT_TRUE(queue.PushBack(Bytes{i, i}));
    EXPECT_FALSE(queue.PushBack(Bytes{99}));  // the 26th is refused
    EXPECT_EQ(queue.Count(), 25u);
    EXPECT_EQ(Taken(queue), (Bytes{0, 0}));
    // The report taken goes back to the head for a retry, past the limit,
    // with its bytes intact although a new report was queued meanwhile.
    EXPECT_TRUE(queue.PushBack(Bytes{25, 25}));
    queue.PutBack();
    EXPECT_EQ(queue.Count(), 26u);
    EXPECT_FALSE(queue.PushBack(Bytes{99}));
    for (uint8_t i = 0; i <= 25; ++i) EXPECT_EQ(Taken(queue), (Bytes{i, i}));
    EXPECT_FALSE(queue.PopFront().has_value());
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(GuardedReportQueue, RefusesWhatNoSlotHolds) {
    GuardedReportQueue unreserved;
    EXPECT_FALSE(unreserved.PushBack(Bytes{1}));
    GuardedReportQueue queue;
    ASSERT_TRUE(queue.Reserve(4));
    EXPECT_FALSE(queue.PushBack(Bytes{1, 2, 3, 4, 5}));
    EXPECT_TRUE(queue.PushBack(Bytes{1, 2, 3, 4}));
    EXPECT_TRUE(queue.PushBack(Bytes{}));  // an empty report is the send's to refuse
    EXPECT_EQ(Taken(queue), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(Taken(queue), Bytes{});
}

// A pass takes one release: a report put back for a retry waits for the
// pass to time out unless another release comes; with nothing queued and no
// stop the pass waits until a report is queued.
TEST(GuardedReportQueue, APassTakesOneReleaseAndWaitsForOneWhileIdle) {
    using std::chrono::milliseconds;
    GuardedReportQueue queue;
    ASSERT_TRUE(queue.Reserve(8));
    std::atomic<bool> stop{false};
    ASSERT_TRUE(queue.PushBack(Bytes{1}));
    ASSERT_TRUE(queue.AwaitPass(milliseconds(10), stop).has_value());
    queue.PutBack();
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(queue.AwaitPass(milliseconds(10), stop).has_value());  // no release: after the pass
    EXPECT_GE(std::chrono::steady_clock::now() - before, milliseconds(10));

    queue.Release();  // a stop's release ends a pass with nothing queued
    stop.store(true);
    EXPECT_FALSE(queue.AwaitPass(milliseconds(10000), stop).has_value());
}

TEST(OutputSteps, EightByteFormPadsWithFillerAndKeepsLongerReports) {
    EXPECT_EQ(PadToEightBytes({14, 8}), (Bytes{14, 8, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD}));
    EXPECT_EQ(PadToEightBytes({1, 2, 3, 4, 5, 6, 7, 8}), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(PadToEightBytes({1, 2, 3, 4, 5, 6, 7, 8, 9}).size(), 9u);
}

}  // namespace
}  // namespace qzdev
