// Writing to a panel whose output queue may be full. The library refuses a
// report with QZDEV_ERR_QUEUE_FULL while 25 wait; its write thread takes one
// off the queue per pass, and passes at most 10 ms apart while reports wait.
#pragma once

#include <chrono>
#include <functional>

namespace zephalchk {

// Calls `write` until it answers something other than QZDEV_ERR_QUEUE_FULL
// or `deadline` has passed, pausing one write-thread pass between tries (so
// it waits for room rather than spinning); returns the last answer.
int WriteWhenQueueHasRoom(const std::function<int()>& write, std::chrono::steady_clock::time_point deadline);

}  // namespace zephalchk
