// Reader of recording files: hid-tools' hid-recorder format plus extension
// lines written as comments, so that other tools still read the files.
//
//   R: <length> <hex bytes>      report descriptor
//   N: <name>                    device name
//   P: <physical path>
//   I: <bus> <vendor> <product>  hex
//   D: <index>                   starts the next device in a file of several
//   E: <sec>.<usec> <length> <hex bytes>   input report at a time
//   B: <sec>.<usec> <length> <hex bytes>   the same report before a HID-BPF
//                                program changed it (checked, not played)
//   # <anything>                 comment
// Extensions:
//   # qzdev: version 0x0200
//   # qzdev: serial <text>
//   # qzdev: feature <hex bytes>          reply to GETs of the report ID in byte 0
//   # qzdev: fault <name> [<count>]       open-fails | descriptor-unreadable |
//                                         feature-get-fails | send-fails [N] | reads-fail |
//                                         detail-fails
//   # qzdev: unplug <seconds>             the device is pulled at that time
//   # qzdev: plug <seconds>               and plugged in again (on the same path)
// Unknown tags and unknown qzdev keywords are errors; other comments are
// ignored. A UTF-8 byte-order mark may start the file. The format is
// documented in docs/recording-format.md.
#pragma once

#include <string>
#include <vector>

#include "platform/sim/sim_bus.h"

namespace qzdev::platform::sim {

struct TimedReport {
    double seconds = 0;          // time of the E: line
    std::vector<uint8_t> bytes;  // as the device sends it
    int line = 0;                // line number in the file
};

// A pull or a plug at a time of the recording.
struct TimedPlug {
    enum class Kind { Unplug, Plug };
    Kind kind = Kind::Unplug;
    double seconds = 0;
    int line = 0;
};

struct RecordedDevice {
    SimDeviceModel model;
    std::vector<TimedReport> reports;
    // In time order, pulls and plugs taking turns. A device whose first one
    // is a plug is not present when the recording starts.
    std::vector<TimedPlug> plugs;

    bool presentAtStart() const { return plugs.empty() || plugs.front().kind == TimedPlug::Kind::Unplug; }
};

struct RecordingError {
    std::string file;
    int line = 0;  // 0 when the file as a whole is at fault (missing, empty)
    std::string reason;
    std::string message() const;  // "file:line: reason"
};

// Reads every device of a recording file. False, with `error` filled, when
// the file is missing, a directory, larger than kMaxRecordingFileBytes or a
// line is malformed; nothing is returned then.
bool ReadRecordingFile(const std::string& file, std::vector<RecordedDevice>& devices, RecordingError& error);
bool ParseRecording(const std::string& text, const std::string& file, std::vector<RecordedDevice>& devices,
                    RecordingError& error);

}  // namespace qzdev::platform::sim
