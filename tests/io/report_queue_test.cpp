#include <gtest/gtest.h>

#include "io/output_steps.h"
#include "io/report_queue.h"

namespace qzdev {
namespace {

TEST(GuardedReportQueue, HoldsAtMostTheLimitAndKeepsOrder) {
    GuardedReportQueue queue;
    for (uint8_t i = 0; i < 25; ++i) EXPECT_EQ(queue.PushBackIfRoom({{i}}), i + 1u);
    EXPECT_EQ(queue.PushBackIfRoom({{99}}), 0u);  // the 26th is refused
    EXPECT_EQ(queue.Count(), 25u);
    queue.PushFront({{200}});  // a retry goes to the head, past the limit
    EXPECT_EQ(queue.PopFront()->data, std::vector<uint8_t>{200});
    for (uint8_t i = 0; i < 25; ++i) EXPECT_EQ(queue.PopFront()->data, std::vector<uint8_t>{i});
    EXPECT_FALSE(queue.PopFront().has_value());
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(OutputSteps, EightByteFormPadsWithFillerAndKeepsLongerReports) {
    EXPECT_EQ(PadToEightBytes({14, 8}), (std::vector<uint8_t>{14, 8, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD}));
    EXPECT_EQ(PadToEightBytes({1, 2, 3, 4, 5, 6, 7, 8}), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(PadToEightBytes({1, 2, 3, 4, 5, 6, 7, 8, 9}).size(), 9u);
}

}  // namespace
}  // namespace qzdev
