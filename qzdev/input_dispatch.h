// Delivery of decoded input to the client's input callback, serialised by
// the named input mutex, and the client's device-change callback.
#pragma once

#include <cstdint>

#include "qzdev.h"

namespace qzdev {

// Hands one decoded record to the input callback under the input mutex,
// waiting for it at most 1000 ms; input that cannot take it in time is
// dropped. Runs on a read thread; allocates nothing.
void DispatchInput(int typeCode, uint16_t unitIndex, const void* record);

// Registers the input callback (QZDEV_SetInputCallback).
int SetInputCallback(QZDEV_InputCallback callback);
int SetDeviceChangeCallback(QZDEV_DeviceChangeCallback callback);
// Forgets both callbacks and the input mutex; no callback is called after.
void ForgetCallbacks();

// Calls the device-change callback, when one is registered. Controlling thread.
void NotifyDeviceChange(int typeCode, uint16_t unitIndex, int event);

// Gives the input mutex another name, before its first use. Only for test
// programs that run side by side and must not serialise one another.
void OverrideInputMutexName(const char* name);

// True while the calling thread runs inside a callback of the library.
bool InsideCallback();

}  // namespace qzdev
