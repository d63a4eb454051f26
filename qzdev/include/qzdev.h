/*
 * QZDEV: access to the maker's USB HID cockpit control panels.
 *
 * The library finds every unit of the maker attached to the machine, keeps
 * one driver object per unit in a fixed table of slots per device type, runs
 * a read thread (and a write thread) per unit, decodes each type's input
 * reports into a small record handed to one input callback, and follows units
 * that are plugged in and pulled.
 *
 * Units are addressed by device type code (1 to 18; 16 is not used; 12 is the
 * autopilot panel) and unit index (0 to the type's slot count - 1). A unit
 * keeps its index from placement until QZDEV_Close, also while it is removed.
 *
 * Threads. The controlling thread is the one that calls QZDEV_Init; it calls
 * every flat function and receives the device-change callback. The input
 * callback runs on the units' read threads, one call at a time across all
 * units (and across this user's processes). An input callback may call the
 * per-unit functions (QZDEV_GetDeviceInfo and the per-type accessors); it must
 * never wait for the controlling thread, since QZDEV_Close waits for the read
 * threads. QZDEV_Init and QZDEV_Close refuse to run inside a callback.
 *
 * This header is plain C (C99) and C++.
 */
#ifndef QZDEV_H
#define QZDEV_H

#include <stdint.h>

#if defined(_WIN32)
#  define QZDEV_API
#else
#  define QZDEV_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of the functions that address a unit. */
#define QZDEV_OK                 0  /* success */
#define QZDEV_ERR_INDEX          1  /* unit index out of range for the type */
#define QZDEV_ERR_NO_MEMORY      2  /* no memory for an output report */
#define QZDEV_ERR_NOT_CONNECTED  3  /* no unit in that slot, or the unit is not connected */
#define QZDEV_ERR_QUEUE_FULL     4  /* the output report was not accepted by the unit's queue */
#define QZDEV_ERR_NOT_WRITABLE  11  /* the DeviceInfo record is not writable (null) */
/* Returned by QZDEV_Init and QZDEV_Close when called from inside a callback,
 * where they would wait for the thread that runs the callback. Nothing is done. */
#define QZDEV_ERR_IN_CALLBACK   -1

/* Device-change events. */
#define QZDEV_EVENT_ARRIVED 1  /* the unit arrived: it is connected and started */
#define QZDEV_EVENT_REMOVED 2  /* the unit was removed; it keeps its slot */

#define QZDEV_DEVICE_INFO_SIZE 329

#if defined(__GNUC__) || defined(__clang__)
#  define QZDEV_PACKED __attribute__((packed))
#else
#  define QZDEV_PACKED
#endif

#if defined(_MSC_VER)
#  pragma pack(push, 1)
#endif
/* Filled by QZDEV_GetDeviceInfo; packed, 329 bytes. */
typedef struct QZDEV_PACKED DeviceInfo {
    uint16_t size;              /* the caller sets QZDEV_DEVICE_INFO_SIZE (329) before the call */
    char devicePath[260];       /* the unit's device path, upper-cased, zero-terminated */
    uint16_t versionNumber;     /* high byte major, low byte minor */
    char serialNumber[65];      /* the serial number, empty when the unit has none */
} DeviceInfo;
#if defined(_MSC_VER)
#  pragma pack(pop)
#endif

/* Compile-time check of the record's size (works in C99 and C++). */
typedef char QZDEV_DeviceInfoSizeCheck[(sizeof(DeviceInfo) == QZDEV_DEVICE_INFO_SIZE) ? 1 : -1];

/* Called on a unit's read thread for every decoded input report, with the
 * type code, the unit index and a pointer to the type's input record, which
 * lives only for the duration of the call. The result is ignored. */
typedef int (*QZDEV_InputCallback)(int deviceType, uint16_t unitIndex, const void* record);

/* Called on the controlling thread after a unit arrived (event 1) or was
 * removed (event 2). The result is ignored. */
typedef int (*QZDEV_DeviceChangeCallback)(int deviceType, uint16_t unitIndex, int event);

/* Tears down whatever an earlier initialisation left (as QZDEV_Close), then
 * finds and starts every attached unit. Call it on the thread that will run
 * the client's event loop. A non-null instance handle enables device-change
 * events (see the platform additions below); null gives no hot-plug.
 * Returns 0, or QZDEV_ERR_IN_CALLBACK inside a callback. No device-change
 * callback is made for the units found here. */
QZDEV_API int QZDEV_Init(void* instanceHandle);

/* Forgets both callbacks, stops every unit (a unit's queued output reports
 * are sent first) and destroys them. Returns 0, or QZDEV_ERR_IN_CALLBACK
 * inside a callback. Controlling thread only. */
QZDEV_API int QZDEV_Close(void);

/* Fills `info` for the unit. Returns QZDEV_OK (also for a type code outside
 * 1 to 18 or 16, and for a `size` other than 329: the record is then left
 * as it was), QZDEV_ERR_INDEX, QZDEV_ERR_NOT_CONNECTED for an empty slot (a
 * removed unit still answers), QZDEV_ERR_NOT_WRITABLE for a null record.
 * Any thread. */
QZDEV_API int QZDEV_GetDeviceInfo(int deviceType, int unitIndex, DeviceInfo* info);

/* Registers the input callback, replacing the previous one. Returns 1, or 0
 * for a null callback (nothing changes) or when the input mutex cannot be
 * had (no input callback is then usable). Register after QZDEV_Init, which
 * forgets every registration. */
QZDEV_API int QZDEV_SetInputCallback(QZDEV_InputCallback callback);

/* Registers the device-change callback, replacing the previous one. Returns
 * 1, or 0 for a null callback (the earlier one stays). */
QZDEV_API int QZDEV_SetDeviceChangeCallback(QZDEV_DeviceChangeCallback callback);

#ifdef __cplusplus
}
#endif

#endif /* QZDEV_H */
