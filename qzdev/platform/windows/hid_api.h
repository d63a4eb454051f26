// The toolchain's hid.dll declarations (hidsdi.h, hidpi.h), which carry no
// C linkage of their own.
#pragma once

#include <windows.h>

extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}
