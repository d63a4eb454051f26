/* A plain C99 client: includes the public header and calls the flat
 * functions. Built with -std=c99 -pedantic -Werror and linked against the
 * shared library. */
#include <stdio.h>
#include <string.h>

#include "qzdev.h"

static int OnInput(int deviceType, uint16_t unitIndex, const void* record) {
    (void)deviceType;
    (void)unitIndex;
    (void)record;
    return 0;
}

static int OnChange(int deviceType, uint16_t unitIndex, int event) {
    (void)deviceType;
    (void)unitIndex;
    (void)event;
    return 0;
}

int main(void) {
    DeviceInfo info;
    int failures = 0;
    memset(&info, 0, sizeof info);
    info.size = QZDEV_DEVICE_INFO_SIZE;
    if (QZDEV_Init(NULL) != 0) ++failures;
    if (QZDEV_SetInputCallback(OnInput) != 1) ++failures;
    if (QZDEV_SetDeviceChangeCallback(OnChange) != 1) ++failures;
    if (QZDEV_GetDeviceInfo(12, 4, &info) != QZDEV_ERR_INDEX) ++failures;
    if (QZDEV_GetDeviceInfo(12, 0, NULL) != QZDEV_ERR_NOT_CONNECTED &&
        QZDEV_GetDeviceInfo(12, 0, NULL) != QZDEV_ERR_NOT_WRITABLE)
        ++failures;
    if (QZDEV_Close() != 0) ++failures;
    printf("%d passed, %d failed\n", failures == 0 ? 1 : 0, failures == 0 ? 0 : 1);
    return failures == 0 ? 0 : 1;
}
