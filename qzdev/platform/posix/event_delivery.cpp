#include "platform/event_delivery.h"

namespace qzdev::platform {

// The client's loop watches the bus's descriptor and calls the library.
bool StartEventDelivery(void*, EventsPendingHandler) { return true; }

void StopEventDelivery() {}

}  // namespace qzdev::platform
