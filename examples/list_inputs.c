/* Lists the units attached and prints the autopilot panels' input records
 * for a few seconds. Build against the installed library:
 *   cc list_inputs.c $(pkg-config --cflags --libs qzdev) -o list_inputs
 * Try it on simulated panels:
 *   QZDEV_SIMULATE=/path/to/zephal-v1.rec ./list_inputs 3
 */
#define _POSIX_C_SOURCE 199309L /* nanosleep */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <qzdev.h>

/* Counts each callback run, whatever the device type; main reads it only after QZDEV_Close. */
static volatile int inputs = 0;

static int OnInput(int deviceType, uint16_t unitIndex, const void* record) {
    /* The type decides how the record may be read, so the cast comes after this check. */
    if (deviceType == QZDEV_ZEPHAL_TYPE) {
        const ZephalInputState* state = (const ZephalInputState*)record;
        printf("input %d %u crsL=%d spd=%d hdg=%d alt=%d vs=%d crsR=%d switches=0x%08lx\n", deviceType,
               (unsigned)unitIndex, state->crsLDelta, state->spdDelta, state->hdgDelta, state->altDelta, state->vsDelta,
               state->crsRDelta, (unsigned long)state->switches);
    } else {
        printf("input %d %u\n", deviceType, (unsigned)unitIndex);
    }
    /* Without the flush, lines sent to a pipe or file would wait in the buffer. */
    fflush(stdout);
    ++inputs;
    return 0;
}

int main(int argc, char** argv) {
    /* Text that is not a number gives 0, which skips the wait below. */
    int seconds = argc > 1 ? atoi(argv[1]) : 5;
    int type, index;
    struct timespec pause = {0, 50 * 1000 * 1000};
    long waited = 0;

    QZDEV_Init(NULL);
    for (type = 1; type <= 18; ++type) {
        /* No bound of its own: QZDEV_ERR_INDEX ends it, and type 16 stops after one call. Other
           errors only skip the index. */
        for (index = 0;; ++index) {
            DeviceInfo info;
            int result;
            memset(&info, 0, sizeof info);
            info.size = QZDEV_DEVICE_INFO_SIZE;
            result = QZDEV_GetDeviceInfo(type, index, &info);
            if (result == QZDEV_ERR_INDEX || type == 16) break;
            /* The high byte is the major version, the low byte the minor: 0x0205 prints as 2.05. */
            if (result == QZDEV_OK)
                printf("unit %d %d %s version %d.%02d serial %s\n", type, index, info.devicePath,
                       info.versionNumber >> 8, info.versionNumber & 0xFF,
                       info.serialNumber[0] ? info.serialNumber : "-");
        }
    }
    QZDEV_SetInputCallback(OnInput);
    /* Adds up nominal pauses instead of reading a clock: 3 seconds are 60 rounds of 50 ms. */
    while (waited < seconds * 1000L) {
        nanosleep(&pause, NULL);
        waited += 50;
    }
    QZDEV_Close();
    printf("%d input reports\n", inputs);
    return 0;
}
