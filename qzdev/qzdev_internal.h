// INTERNAL: the library's interface for the programs built beside it, the
// qzdev tool and the panel check. It is not installed and not stable; a
// client of the library uses qzdev.h alone. Those programs include this
// header and qzdev.h, and no other header of the library.
#pragma once

#include "qzdev.h"

// The placed units and their details (list, monitor, replay).
#include "unit_listing.h"
// Every present HID interface: its unit, or why it is none (list --all).
#include "interface_survey.h"
// Any type's input record as "name=value ..." text.
#include "record_layout.h"
// A report descriptor's capabilities as Windows gives them (caps).
#include "descriptor/parser.h"
// A report descriptor listed item by item (the comments of a recording).
#include "descriptor/item_listing.h"
// A descriptor made of the capabilities where the system gives none (record).
#include "descriptor/rebuilt_descriptor.h"
// The autopilot panel's report layouts, for the virtual panels.
#include "drivers/zephal_panel.h"
// The simulated HID bus, its recordings and their player (--simulate,
// replay), and the bus in use.
#include "platform/hid_bus.h"
#include "platform/sim/recorded_bus.h"
#include "platform/sim/recording.h"
#include "platform/sim/recording_player.h"
#include "platform/sim/sim_bus.h"
// The maker's vendor ID in force, for simulated devices.
#include "vendor_id.h"
// The controlling thread's wait that delivers device events, Ctrl-C, and a
// wake-up that another thread may set.
#include "platform/program_loop.h"
#include "platform/wake_event.h"
// Standard output that a closed pipe does not end the process for, and
// lines written on it whole from any thread.
#include "io/line_writer.h"
#include "platform/standard_output.h"
// Recordings written a whole line at a time (record).
#include "platform/line_file.h"
// Hex text read and written one way; input files read with a size bound.
#include "bounded_file.h"
#include "text.h"
