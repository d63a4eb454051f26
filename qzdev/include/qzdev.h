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

/* The columns of this header are aligned by hand. */
/* clang-format off */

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
 * for a null callback (nothing changes) or when no lock or memory can be had
 * to order the callbacks (no input callback is then usable). Callbacks run
 * one at a time under the input mutex "QZDev_MtxInputCallback", which orders
 * them across the user's processes; where it cannot be had (no
 * $XDG_RUNTIME_DIR and no /dev/shm, say) they are ordered within this
 * process only, a QZDEV_DEBUG line says why, and the next registration
 * tries again. Register after QZDEV_Init, which forgets every registration. */
QZDEV_API int QZDEV_SetInputCallback(QZDEV_InputCallback callback);

/* Registers the device-change callback, replacing the previous one. Returns
 * 1, or 0 for a null callback (the earlier one stays). */
QZDEV_API int QZDEV_SetDeviceChangeCallback(QZDEV_DeviceChangeCallback callback);

/*
 * Device-change events (on Linux an addition of the platform, which has no
 * window messages). After QZDEV_Init with a non-null instance handle, the library
 * watches for units being plugged in and pulled. The descriptor returned by
 * QZDEV_GetEventDescriptor becomes readable while events are pending: add it
 * to the client's event loop (poll, select, a QSocketNotifier, ...) and call
 * QZDEV_HandleEvents on the controlling thread when it is readable. That
 * applies the events to the registry and makes the device-change callbacks,
 * on the calling thread.
 *
 * On Windows, pass the module's instance handle (GetModuleHandle(NULL), or
 * WinMain's hInstance): QZDEV_Init registers the window class "QZHIDDev
 * Notify Window" under it and creates the hidden window "DevNotify",
 * registered for HID interface notifications, on the calling thread. Its
 * WM_DEVICECHANGE messages arrive through that thread's message loop, which
 * must run for units to be followed; the device-change callbacks are made
 * there. QZDEV_GetEventDescriptor then returns -1 and QZDEV_HandleEvents
 * does nothing (returns 0). QZDEV_Close destroys the window.
 */

/* The descriptor to watch, or -1 when no events are watched (QZDEV_Init had
 * a null instance handle, or the platform cannot watch). The library owns it;
 * do not read from or close it. Valid until QZDEV_Close. Always -1 on
 * Windows. */
QZDEV_API int QZDEV_GetEventDescriptor(void);

/* Handles the pending device events; returns how many were handled (0 also
 * inside a callback, where nothing is done). Controlling thread only.
 * Nothing to do on Windows, where the message loop delivers them. */
QZDEV_API int QZDEV_HandleEvents(void);

/*
 * Autopilot panel (device type 12, unit indexes 0 to 3).
 *
 * The panel has six seven-segment displays, five rotary knobs and a
 * vertical-speed wheel, 32 switch inputs, LEDs and a brightness level.
 * Displays, in the order of the functions below: COURSE left (CrsL, 3
 * digits), IAS/MACH (Spd, 5), HEADING (Hdg, 5), ALTITUDE (Alt, 5),
 * VERT SPEED (VS, 5), COURSE right (CrsR, 3).
 *
 * Each output function builds one output report and queues it for the
 * panel's write thread (at most 25 reports wait per panel); it returns as
 * soon as the report is queued. A report that the write thread fails to send
 * is retried by it; the caller is not told.
 *
 * Threads: every function here may be called from any thread, the input
 * callback included: none takes a lock that a read thread holds while it
 * runs the callback, and none waits for the controlling thread. (A thread
 * of the client's own must not call them while QZDEV_Init or QZDEV_Close
 * runs; the input callback may, since those wait for the read threads.)
 *
 * Results: QZDEV_OK (0) when the report was queued (or, for
 * QZDEV_ZephalGetInputs, the values were copied); QZDEV_ERR_INDEX (1) for a
 * unit index outside 0 to 3, negative included; QZDEV_ERR_NOT_CONNECTED (3)
 * when the slot holds no panel or the panel is removed (nothing is queued
 * then); QZDEV_ERR_NO_MEMORY (2) when the report cannot be allocated;
 * QZDEV_ERR_QUEUE_FULL (4) when the panel's queue refused the report (25
 * waiting). A function that differs says so.
 */

#define QZDEV_ZEPHAL_TYPE 12
#define QZDEV_ZEPHAL_UNITS 4

#if defined(_MSC_VER)
#  pragma pack(push, 1)
#endif
/* The record handed to the input callback for device type 12, for every
 * input report of the panel. A step count is the signed number of detents
 * the control was turned since the panel's previous report (-8 to +7). */
typedef struct QZDEV_PACKED ZephalInputState {
    int16_t crsLDelta;  /* COURSE left knob */
    int16_t spdDelta;   /* IAS/MACH knob */
    int16_t hdgDelta;   /* HEADING knob */
    int16_t altDelta;   /* ALTITUDE knob */
    int16_t vsDelta;    /* VERT SPEED wheel */
    int16_t crsRDelta;  /* COURSE right knob */
    uint32_t switches;  /* one bit per switch input, as the panel reports it */
} ZephalInputState;
#if defined(_MSC_VER)
#  pragma pack(pop)
#endif

typedef char QZDEV_ZephalInputStateSizeCheck[(sizeof(ZephalInputState) == 16) ? 1 : -1];

/* The number of panels that are in a slot and connected (0 to 4). */
QZDEV_API int QZDEV_ZephalGetCount(void);

/* Reads and clears the panel's stored input: the step counts and switch word
 * of its latest report, or of the state it reported when it was opened
 * until a report came. Each given step-count location receives its count,
 * and that stored count becomes 0; a new report replaces the stored values
 * (it does not add to them). The switch word is copied, not cleared. Every
 * pointer may be null: that value is neither copied nor cleared. Returns 0,
 * 1 or 3 (then nothing is copied or cleared). */
QZDEV_API int QZDEV_ZephalGetInputs(int unitIndex, int16_t* crsLDelta, int16_t* spdDelta,
                                    int16_t* hdgDelta, int16_t* altDelta, int16_t* vsDelta,
                                    int16_t* crsRDelta, uint32_t* switches);

/* Lights the LEDs whose bits are set in `mask` and darkens the others. The
 * bits are laid out as the switch word; which LED a bit lights is the
 * panel's. Returns 0, 1, 2, 3 or 4. */
QZDEV_API int QZDEV_ZephalSetLEDs(int unitIndex, uint32_t mask);

/* Shows zero-terminated 8-bit text on one display, left-aligned, one
 * character per digit; characters beyond the display's digits are cut off.
 * Letters, digits, space and - _ = [ ] have a segment pattern; any other
 * character shows a blank digit. A "." joins the character before it as its
 * decimal point; a "." with no character to join takes a digit of its own.
 * The text is read before the call returns; a null text shows a blank
 * display. Returns 0, 1, 2, 3 or 4. */
QZDEV_API int QZDEV_ZephalSetCrsLText(int unitIndex, const char* text);
QZDEV_API int QZDEV_ZephalSetSpdText(int unitIndex, const char* text);
QZDEV_API int QZDEV_ZephalSetHdgText(int unitIndex, const char* text);
QZDEV_API int QZDEV_ZephalSetAltText(int unitIndex, const char* text);
QZDEV_API int QZDEV_ZephalSetVSText(int unitIndex, const char* text);
QZDEV_API int QZDEV_ZephalSetCrsRText(int unitIndex, const char* text);

/* Shows segment bytes on one display, first digit first: 3 bytes are read
 * for CrsL and CrsR, 5 for the others. A segment byte has one bit per
 * segment: bit 0 a (top), 1 b (upper right), 2 c (lower right), 3 d
 * (bottom), 4 e (lower left), 5 f (upper left), 6 g (middle), 7 the decimal
 * point; a set bit lights it. The bytes are copied before the call returns.
 * A null pointer shows a blank display. Returns 0, 1, 2, 3 or 4. */
QZDEV_API int QZDEV_ZephalSetCrsLSegs(int unitIndex, const uint8_t* segments);
QZDEV_API int QZDEV_ZephalSetSpdSegs(int unitIndex, const uint8_t* segments);
QZDEV_API int QZDEV_ZephalSetHdgSegs(int unitIndex, const uint8_t* segments);
QZDEV_API int QZDEV_ZephalSetAltSegs(int unitIndex, const uint8_t* segments);
QZDEV_API int QZDEV_ZephalSetVSSegs(int unitIndex, const uint8_t* segments);
QZDEV_API int QZDEV_ZephalSetCrsRSegs(int unitIndex, const uint8_t* segments);

/* Sets the brightness of the displays and LEDs; only the four lowest bits of
 * `level` are used (0 to 15; 16 gives 0). Returns 0, 1, 2, 3 (empty slot)
 * or 4; a removed panel answers 0 and nothing is queued. */
QZDEV_API int QZDEV_ZephalSetBrightness(int unitIndex, int level);

/*
 * Input records of the read-only units (device types 9 and 14), the
 * byte-record units (5, 8 and 10), the DRAVE unit (15) and the signed-value
 * units (6, 4, 7 and 1). The library offers no functions of their own for
 * these types: they reach the client through the input callback, which
 * receives the record of the type code it is called with, and through
 * QZDEV_GetDeviceInfo. Each record is packed, its fields in order without
 * gaps; "report byte n" counts from the report ID in byte 0. A signed value
 * is a report byte read as a signed 8-bit value (0x80 to 0xFF are -128 to -1).
 * What a value means on the physical unit is the unit's own.
 *
 * The DRAVE driver writes a line on standard output for every input report
 * it reads ("DRAVE report: " and report bytes 0 to 4 in hex) and two for
 * every output report it sends ("Sending report: [ ... ]" and the outcome).
 */

#if defined(_MSC_VER)
#  pragma pack(push, 1)
#endif
/* Device type 9, for every input report. */
typedef struct QZDEV_PACKED Type09InputState {
    uint8_t values[6];  /* report bytes 1 to 6, as received */
    uint8_t buttons;    /* bits 4, 3, 2, 1: report byte 7 bits 0, 1, 2, 3; bits 0, 5, 6, 7 are 0 */
} Type09InputState;

/* Device type 14, for each report that shows a selector position (report
 * byte 1 bits 2 to 6), and once when the unit starts if the state it
 * reported when opened shows one. The fields carry over from report to
 * report; a report without a selector position updates them unnotified. */
typedef struct QZDEV_PACKED Type14InputState {
    uint8_t selector;   /* 1 to 5 (0 until a position was shown) */
    uint8_t flagA;      /* 0 or 1 */
    uint8_t threeWay;   /* 0, 1 or 2 */
    uint8_t flagB;      /* 0 or 1 */
    uint16_t contacts;  /* bits 0 to 11, one per contact; bits 12 to 15 are 0 */
} Type14InputState;

/* Device type 5, for every input report. */
typedef struct QZDEV_PACKED Type05InputState {
    int16_t valueA;  /* report byte 1, signed */
    int16_t valueB;  /* report byte 2, signed */
    uint8_t byteC;   /* report byte 3, as received */
} Type05InputState;

/* Device type 8, for every input report: the fields of type 5. */
typedef struct QZDEV_PACKED Type08InputState {
    int16_t valueA;  /* report byte 1, signed */
    int16_t valueB;  /* report byte 2, signed */
    uint8_t byteC;   /* report byte 3, as received */
} Type08InputState;

/* Device type 10, for every input report. */
typedef struct QZDEV_PACKED Type10InputState {
    int16_t valueA;  /* report byte 1, signed */
    uint8_t byteB;   /* report byte 2, as received */
} Type10InputState;

/* Device type 15 (DRAVE), for every input report. */
typedef struct QZDEV_PACKED DraveInputState {
    uint32_t code;  /* report byte 1 (0 to 255) */
} DraveInputState;

/* Device type 6, for every input report. */
typedef struct QZDEV_PACKED Type06InputState {
    int16_t value1;  /* report bytes 1 to 5, signed */
    int16_t value2;
    int16_t value3;
    int16_t value4;
    int16_t value5;
    uint8_t state1;  /* report byte 6, as received */
    uint8_t state2;  /* report byte 7, as received */
} Type06InputState;

/* Device type 4, for every input report. */
typedef struct QZDEV_PACKED Type04InputState {
    int16_t value1;  /* report byte 1, signed */
    uint8_t state;   /* report byte 2, as received */
} Type04InputState;

/* Device type 7, for every input report. */
typedef struct QZDEV_PACKED Type07InputState {
    int16_t value1;  /* report bytes 1 to 4, signed */
    int16_t value2;
    int16_t value3;
    int16_t value4;
    uint8_t state;   /* report byte 5, as received */
} Type07InputState;

/* Device type 1, for every input report. */
typedef struct QZDEV_PACKED Type01InputState {
    int16_t value1;  /* report bytes 1 and 2, signed */
    int16_t value2;
} Type01InputState;
#if defined(_MSC_VER)
#  pragma pack(pop)
#endif

typedef char QZDEV_Type09InputStateSizeCheck[(sizeof(Type09InputState) == 7) ? 1 : -1];
typedef char QZDEV_Type14InputStateSizeCheck[(sizeof(Type14InputState) == 6) ? 1 : -1];
typedef char QZDEV_Type05InputStateSizeCheck[(sizeof(Type05InputState) == 5) ? 1 : -1];
typedef char QZDEV_Type08InputStateSizeCheck[(sizeof(Type08InputState) == 5) ? 1 : -1];
typedef char QZDEV_Type10InputStateSizeCheck[(sizeof(Type10InputState) == 3) ? 1 : -1];
typedef char QZDEV_DraveInputStateSizeCheck[(sizeof(DraveInputState) == 4) ? 1 : -1];
typedef char QZDEV_Type06InputStateSizeCheck[(sizeof(Type06InputState) == 12) ? 1 : -1];
typedef char QZDEV_Type04InputStateSizeCheck[(sizeof(Type04InputState) == 3) ? 1 : -1];
typedef char QZDEV_Type07InputStateSizeCheck[(sizeof(Type07InputState) == 9) ? 1 : -1];
typedef char QZDEV_Type01InputStateSizeCheck[(sizeof(Type01InputState) == 4) ? 1 : -1];

/*
 * Input records of the small devices (device types 17 KORVIN, 11 MAROS II
 * and 18 TELUN) and of device types 13, 3 and 2. As above, these types have
 * no functions of their own: their records reach the client through the
 * input callback, one for every input report, and their units answer
 * QZDEV_GetDeviceInfo (only type 13 has a serial number). Each record is
 * packed, its fields in order without gaps; "report byte n" counts from the
 * report ID in byte 0; a signed value is a report byte read as a signed
 * 8-bit value. A report shorter than a record needs reads as zero in the
 * bytes it lacks.
 *
 * The small devices write a line on standard output for every input report
 * they read: "QZ-KORVIN raw report (%d bytes):", "QZ-MAROS II raw report
 * (%d bytes):" or "QZ-TELUN raw report (%d bytes):" with the number of bytes
 * read, then each byte read in hex, report ID first. A KORVIN unit also
 * writes "QZ-KORVIN initial switch state: 0x%.2X" once, with the switch byte
 * it reports when it is opened.
 */

#if defined(_MSC_VER)
#  pragma pack(push, 1)
#endif
/* Device type 17 (KORVIN): the positions of its three switches, from the
 * contact pairs in report byte 1 (bits 0-1 low, 4-5 middle, 6-7 high;
 * contact values 0 to 3 in this order). */
typedef struct QZDEV_PACKED KorvinInputState {
    uint8_t lowPosition;     /* 1, 2, 3, 4 */
    uint8_t middlePosition;  /* 2, 1, 3, 0 (both contacts closed) */
    uint8_t highPosition;    /* 1, 3, 2, 4 */
} KorvinInputState;

/* Device type 11 (MAROS II). */
typedef struct QZDEV_PACKED MarosInputState {
    int16_t value1;  /* report byte 1, signed */
    int16_t value2;  /* report byte 2, signed */
    int16_t value3;  /* report byte 3, signed */
    uint8_t value4;  /* report byte 4, as received */
} MarosInputState;

/* Device type 18 (TELUN). A switch is 1 when only its high contact is
 * closed, 3 when only its low contact is, 2 when neither or both are. */
typedef struct QZDEV_PACKED TelunInputState {
    int16_t value1;    /* report byte 1, signed */
    uint16_t flag1;    /* report byte 3 bit 0: 0 or 1 */
    int16_t value2;    /* report byte 2, signed */
    uint16_t flag2;    /* report byte 3 bit 1, in place: 0 or 2 */
    uint16_t switch1;  /* report byte 4 bits 7 (high) and 6 (low) */
    uint16_t switch2;  /* bits 5 and 4 */
    uint16_t switch3;  /* bits 3 and 2 */
    uint16_t switch4;  /* bits 1 and 0 */
    uint8_t state;     /* report byte 5, as received */
} TelunInputState;

/* Device type 13. */
typedef struct QZDEV_PACKED Type13InputState {
    int16_t value1;       /* report byte 3, signed */
    int16_t value2;       /* report byte 4, signed */
    uint16_t switchWord;  /* bits 6-0: byte 5 bits 6-0; 13-8: byte 7 bits 5-0;
                             14: byte 6 bit 4; 15: byte 6 bit 3; bit 7 is 0 */
    uint8_t switchByte;   /* bits 1-0: byte 6 bits 1-0; 6-4: byte 6 bits 7-5;
                             bits 2, 3 and 7 are 0 */
} Type13InputState;

/* Device type 3. */
typedef struct QZDEV_PACKED Type03InputState {
    uint8_t state;  /* report byte 1, as received */
} Type03InputState;

/* Device type 2. */
typedef struct QZDEV_PACKED Type02InputState {
    uint8_t state;  /* report byte 1, as received */
} Type02InputState;
#if defined(_MSC_VER)
#  pragma pack(pop)
#endif

typedef char QZDEV_KorvinInputStateSizeCheck[(sizeof(KorvinInputState) == 3) ? 1 : -1];
typedef char QZDEV_MarosInputStateSizeCheck[(sizeof(MarosInputState) == 7) ? 1 : -1];
typedef char QZDEV_TelunInputStateSizeCheck[(sizeof(TelunInputState) == 17) ? 1 : -1];
typedef char QZDEV_Type13InputStateSizeCheck[(sizeof(Type13InputState) == 7) ? 1 : -1];
typedef char QZDEV_Type03InputStateSizeCheck[(sizeof(Type03InputState) == 1) ? 1 : -1];
typedef char QZDEV_Type02InputStateSizeCheck[(sizeof(Type02InputState) == 1) ? 1 : -1];

#ifdef __cplusplus
}
#endif

#endif /* QZDEV_H */
