#include "queue_room.h"

#include <thread>

#include "qzdev.h"

namespace zephalchk {

namespace {
// The write thread's pass while reports wait: at least one report has left
// the queue by then, unless its send is being retried.
constexpr auto kWritePass = std::chrono::milliseconds(10);
}  // namespace

int WriteWhenQueueHasRoom(const std::function<int()>& write, std::chrono::steady_clock::time_point deadline) {
    int result = write();
    while (result == QZDEV_ERR_QUEUE_FULL && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kWritePass);
        result = write();
    }
    return result;
}

}  // namespace zephalchk
