// The recording reader: hid-recorder lines, the qzdev extension lines, the
// errors it reports (with file and line), and recordings replayed through
// the simulated bus.
#include "platform/sim/recording.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/sim/recorded_bus.h"
#include "platform/sim/recording_timeline.h"
#include "platform/wake_event.h"

namespace qzdev::platform::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The trailing slash lets file names be appended directly; the bare value also serves below as a
// path that is a directory.
const std::string kRecordings = std::string(QZDEV_TEST_DATA_DIR) + "/recordings/";

// Parses `text`, which must be well-formed, and returns its devices.
std::vector<RecordedDevice> ParseGood(const std::string& text) {
    std::vector<RecordedDevice> devices;
    RecordingError error;
    // EXPECT, because ASSERT_* returns without a value and cannot be used in a function that
    // returns one. After a failure the caller still gets the vector, so callers check its size or
    // use at().
    EXPECT_TRUE(ParseRecording(text, "good.hid", devices, error)) << error.message();
    return devices;
}

TEST(RecordingParser, WellFormedLines) {
    struct Case {
        const char* name;
        std::string text;
        // Returns void so that a check may use ASSERT_*, which then leaves just the check and not
        // the loop over the cases.
        std::function<void(const RecordedDevice&)> check;
    };
    const Case cases[] = {
        {"plain header, neutral values for what it does not say",
         "R: 3 05 01 c0\nN: A Name  With Spaces\nP: usb-0000:00:14.0-1/input0\nI: 3 1209 0001\n",
         [](const RecordedDevice& d) {
             // The leading 3 of the R: line is the byte count and is not part of the descriptor.
             EXPECT_EQ(d.model.descriptor, (std::vector<uint8_t>{0x05, 0x01, 0xc0}));
             EXPECT_EQ(d.model.name, "A Name  With Spaces");
             EXPECT_EQ(d.model.physicalPath, "usb-0000:00:14.0-1/input0");
             EXPECT_EQ(d.model.busType, 3);
             EXPECT_EQ(d.model.vendorId, 0x1209);
             EXPECT_EQ(d.model.productId, 0x0001);
             // Nothing in this text sets a version, serial, feature reply or fault. The serial
             // number is then absent rather than an empty string, which lets a caller tell the two
             // apart.
             EXPECT_EQ(d.model.versionNumber, 0);
             EXPECT_FALSE(d.model.serialNumber.has_value());
             EXPECT_THAT(d.model.featureReplies, IsEmpty());
             EXPECT_EQ(d.model.faults.sendFailures, 0);
             EXPECT_FALSE(d.model.faults.openFails || d.model.faults.readsFail);
             EXPECT_TRUE(d.model.path.empty());
             EXPECT_THAT(d.reports, IsEmpty());
         }},
        {"byte-order mark first; B: lines checked, only E: lines played",
         "\xEF\xBB\xBFR: 1 c0\nB: 0.000100 2 01 ff\nE: 0.000100 2 01 7f\n",
         [](const RecordedDevice& d) {
             EXPECT_EQ(d.model.descriptor, (std::vector<uint8_t>{0xc0}));
             // The B: line is parsed but adds no report, so the first report is the E: line, and
             // it keeps its own file line, 3.
             ASSERT_EQ(d.reports.size(), 1u);
             EXPECT_EQ(d.reports[0].bytes, (std::vector<uint8_t>{0x01, 0x7f}));
             EXPECT_EQ(d.reports[0].line, 3);
         }},
        {"no P: line, upper-case hex in I:", "R: 1 C0\nI: 18 ABCD 00eF\n",
         [](const RecordedDevice& d) {
             EXPECT_EQ(d.model.physicalPath, "");
             // The bus number is hexadecimal like the other two: 18 means 0x18, which is 24.
             EXPECT_EQ(d.model.busType, 0x18);
             EXPECT_EQ(d.model.vendorId, 0xabcd);
             EXPECT_EQ(d.model.productId, 0x00ef);
         }},
        {"padded and unpadded seconds", "R: 1 c0\nE: 1.250000 2 01 02\nE: 000002.000001 1 ff\nE: 2.000001 1 00\n",
         [](const RecordedDevice& d) {
             ASSERT_EQ(d.reports.size(), 3u);
             EXPECT_DOUBLE_EQ(d.reports[0].seconds, 1.25);
             EXPECT_EQ(d.reports[0].bytes, (std::vector<uint8_t>{0x01, 0x02}));
             EXPECT_EQ(d.reports[0].line, 2);
             // Leading zeros do not change the value: 000002.000001 and the 2.000001 on the next
             // line are the same time. Equal times are accepted; only a smaller one counts as
             // going backwards.
             EXPECT_DOUBLE_EQ(d.reports[1].seconds, 2.000001);
             EXPECT_EQ(d.reports[2].line, 4);
         }},
        {"CRLF line ends, blank lines, ordinary comments",
         "# recorded by hand\r\n\r\n   \r\nR: 1 c0\r\n# qzdev is mentioned, not an extension\r\n"
         "E: 0.000000 1 07\r\n",
         [](const RecordedDevice& d) {
             ASSERT_EQ(d.reports.size(), 1u);
             EXPECT_EQ(d.reports[0].line, 6);
         }},
        {"extension lines",
         "# qzdev: version 0x0200\nR: 1 c0\n# qzdev: serial  SN 0042 \n"
         "#qzdev: feature 02 10 20\n# qzdev:\tfeature 05 06\n# qzdev: fault send-fails 3\n"
         "# qzdev: fault reads-fail\n# qzdev: fault open-fails\n# qzdev: fault detail-fails\n"
         "# qzdev: fault descriptor-unreadable\n# qzdev: fault feature-get-fails\n# qzdev: fault descriptor-withheld\n",
         [](const RecordedDevice& d) {
             // The version line stands before the R: line here, so extension lines need not follow
             // the descriptor.
             EXPECT_EQ(d.model.versionNumber, 0x0200);
             // Blanks around the text are dropped, the one inside is kept: '  SN 0042 ' becomes
             // 'SN 0042'.
             EXPECT_EQ(d.model.serialNumber, "SN 0042");
             // The first byte is both the key and the start of the stored reply, so a reply keeps
             // its report ID.
             EXPECT_EQ(d.model.featureReplies.at(0x02), (std::vector<uint8_t>{0x02, 0x10, 0x20}));
             EXPECT_EQ(d.model.featureReplies.at(0x05), (std::vector<uint8_t>{0x05, 0x06}));
             EXPECT_EQ(d.model.faults.sendFailures, 3);
             EXPECT_TRUE(d.model.faults.readsFail);
             EXPECT_TRUE(d.model.faults.openFails);
             EXPECT_TRUE(d.model.faults.detailFails);
             EXPECT_TRUE(d.model.faults.descriptorUnreadable);
             EXPECT_TRUE(d.model.faults.descriptorWithheld);
             EXPECT_TRUE(d.model.faults.featureGetFails);
         }},
        {"version without 0x, send-fails without a count", "R: 1 c0\n# qzdev: version 105\n# qzdev: fault send-fails\n",
         [](const RecordedDevice& d) {
             // The digits are hexadecimal with or without 0x: 105 is 0x0105, not decimal 105.
             EXPECT_EQ(d.model.versionNumber, 0x0105);
             // A missing count means that one send fails.
             EXPECT_EQ(d.model.faults.sendFailures, 1);
         }},
        {"pulled and plugged again, at times of any precision",
         "R: 1 c0\n# qzdev: unplug 1.5\nE: 2.000000 1 00\n# qzdev: plug 000002.250000\n"
         "# qzdev: unplug 3\n",
         [](const RecordedDevice& d) {
             // Pulls and plugs go to a list of their own, apart from the reports. Their times take
             // up to six decimals or none at all, unlike E: times, which need exactly six; the
             // malformed cases below refuse seven.
             ASSERT_EQ(d.plugs.size(), 3u);
             EXPECT_EQ(d.plugs[0].kind, TimedPlug::Kind::Unplug);
             EXPECT_DOUBLE_EQ(d.plugs[0].seconds, 1.5);
             EXPECT_EQ(d.plugs[0].line, 2);
             EXPECT_EQ(d.plugs[1].kind, TimedPlug::Kind::Plug);
             EXPECT_DOUBLE_EQ(d.plugs[1].seconds, 2.25);
             EXPECT_DOUBLE_EQ(d.plugs[2].seconds, 3.0);
             // The first pull or plug decides this: a device whose first event is an unplug must
             // have been there before it. One that begins with a plug, as in the next case, starts
             // absent.
             EXPECT_TRUE(d.presentAtStart());
             // The report at 2.0 falls between the pull at 1.5 and the plug at 2.25, and the
             // parser keeps it all the same.
             EXPECT_EQ(d.reports.size(), 1u);
         }},
        {"plugged first: absent at the start", "R: 1 c0\n# qzdev: plug 0.5\n",
         [](const RecordedDevice& d) {
             ASSERT_EQ(d.plugs.size(), 1u);
             EXPECT_FALSE(d.presentAtStart());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto devices = ParseGood(c.text);
        // Fatal, since devices[0] below needs an element.
        ASSERT_EQ(devices.size(), 1u);
        c.check(devices[0]);
    }
}

TEST(RecordingParser, MalformedLinesNameTheirLine) {
    struct Case {
        const char* name;
        std::string text;
        // Counted from 1; 0 means the error belongs to the whole file, as when it holds no device.
        int line;
        const char* reason;
    };
    const std::string header = "R: 1 c0\nN: x\n";  // lines 1 and 2
    // Where a line has several faults, the reason tells which check comes first: 'R: 4097' has no
    // bytes at all, yet the limit of 4096 is reported and not the missing bytes. A device with no
    // R: line is reported at its D: line, not at the end of the file.
    const Case cases[] = {
        {"R: length larger than its bytes", "R: 3 05 01\n", 1, "gives length 3 but has 2"},
        {"R: length smaller than its bytes", "# c\nR: 1 05 01\n", 2, "gives length 1 but has 2"},
        {"R: without length", "R:\n", 1, "needs the descriptor length"},
        {"R: not hex", "R: 2 05 zz\n", 1, "not a hex byte: 'zz'"},
        {"R: three hex digits", "R: 1 0c0\n", 1, "not a hex byte: '0c0'"},
        {"R: longer than 4096 bytes", "R: 4097\n", 1, "exceeds 4096"},
        {"second R: for one device", header + "R: 1 c0\n", 3, "second R: line"},
        {"second N: for one device", header + "N: y\n", 3, "second N: line"},
        {"E: before R:", "N: x\nE: 0.000000 1 00\nR: 1 c0\n", 2, "before the R: line"},
        {"E: length does not match", header + "E: 0.000000 3 01 02\n", 3, "gives length 3 but has 2"},
        {"E: empty report", header + "E: 0.000000 0\n", 3, "empty"},
        {"E: report longer than 4096", header + "E: 0.000000 4097\n", 3, "exceeds 4096"},
        {"E: microseconds not 6 digits", header + "E: 1.25 1 00\n", 3, "6-digit microseconds"},
        {"E: time without a dot", header + "E: 1 1 00\n", 3, "6-digit microseconds"},
        {"E: time not a number", header + "E: x.000000 1 00\n", 3, "6-digit microseconds"},
        {"E: time goes backwards", header + "E: 1.000000 1 00\nE: 0.999999 1 00\n", 4, "backwards"},
        {"E: byte not hex", header + "E: 0.000000 1 g0\n", 3, "not a hex byte"},
        {"E: time alone", header + "E: 0.000000\n", 3, "E: needs a time, a length and the report bytes"},
        {"E: length not a number", header + "E: 0.000000 x 00\n", 3, "E: length is not a number: 'x'"},
        // The count of bytes is told before a word that is no hex byte,
        // and of several such words the first one.
        {"E: too many words, one not hex", header + "E: 0.000000 1 00 zz\n", 3, "gives length 1 but has 2"},
        {"E: first of two words not hex", header + "E: 0.000000 3 00\tq 1\n", 3, "not a hex byte: 'q'"},
        {"I: too few numbers", header + "I: 3 1209\n", 3, "I: needs bus, vendor and product"},
        {"I: not hex", header + "I: 3 12g9 0001\n", 3, "I: needs"},
        {"I: more than 16 bits", header + "I: 3 12345 0001\n", 3, "I: needs"},
        {"D: index skipped", header + "D: 2\n", 3, "out of order"},
        {"D: not a number", header + "D: one\n", 3, "D: needs a device index"},
        {"D: device never given an R: line", header + "D: 1\nN: second\n", 3, "device 1 has no R: line"},
        {"unknown tag", header + "X: 1\n", 3, "unknown line tag 'X:'"},
        {"lower-case tag", header + "e: 0.000000 1 00\n", 3, "unknown line tag 'e:'"},
        {"not a recording line", header + "hello\n", 3, "not a recording line"},
        {"unknown extension keyword", header + "# qzdev: serail SN1\n", 3, "unknown qzdev keyword 'serail'"},
        {"extension without keyword", header + "# qzdev:\n", 3, "without a keyword"},
        {"version too large", header + "# qzdev: version 0x10000\n", 3, "version needs"},
        {"version not hex", header + "# qzdev: version 2.00\n", 3, "version needs"},
        {"second version", header + "# qzdev: version 1\n# qzdev: version 2\n", 4, "second version line"},
        {"serial without text", header + "# qzdev: serial\n", 3, "serial needs a text"},
        {"feature without bytes", header + "# qzdev: feature\n", 3, "feature needs"},
        {"feature not hex", header + "# qzdev: feature 02 1\n", 3, "not a hex byte: '1'"},
        {"second feature reply for one ID", header + "# qzdev: feature 02 01\n# qzdev: feature 02 02\n", 4,
         "second feature reply for report ID 0x02"},
        {"unknown fault", header + "# qzdev: fault sends-fail 2\n", 3, "unknown fault 'sends-fail'"},
        {"count on a fault without one", header + "# qzdev: fault reads-fail 2\n", 3, "takes no count"},
        {"send-fails count zero", header + "# qzdev: fault send-fails 0\n", 3, "send-fails takes"},
        {"send-fails count not a number", header + "# qzdev: fault send-fails -1\n", 3, "send-fails takes"},
        {"fault without name", header + "# qzdev: fault\n", 3, "fault needs a name"},
        {"unplug without a time", header + "# qzdev: unplug\n", 3, "unplug needs one time"},
        {"plug time with 7 decimals", header + "# qzdev: plug 1.0000001\n", 3, "plug needs one time"},
        {"plug time negative", header + "# qzdev: plug -1\n", 3, "plug needs one time"},
        {"unplug with two times", header + "# qzdev: unplug 1 2\n", 3, "unplug needs one time"},
        {"pulled twice", header + "# qzdev: unplug 1\n# qzdev: unplug 2\n", 4,
         "unplug: device 0 is already pulled (line 3)"},
        {"plug time goes backwards", header + "# qzdev: unplug 2\n# qzdev: plug 1.999\n", 4,
         "plug time goes backwards"},
        {"B: before R:", "B: 0.000000 1 00\nR: 1 c0\n", 1, "B: before the R: line"},
        {"B: length does not match", header + "B: 0.000000 2 01\n", 3, "B: gives length 2 but has 1"},
        {"byte-order mark not at the start", header + "\xEF\xBB\xBFN: y\n", 3, "not a recording line"},
        {"control bytes and long lines quoted short and escaped", header + "\x1b[2J" + std::string(100000, 'x') + "\n",
         3, "not a recording line: '\\x1b[2Jxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'"},
        {"empty file", "", 0, "no device"},
        {"only comments", "# nothing recorded\n\n", 0, "no device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with one element, so that the IsEmpty check below fails if the parser does not
        // clear the vector.
        std::vector<RecordedDevice> devices(1);  // a failed parse leaves nothing behind
        RecordingError error;
        // Fatal: after a successful parse the error fields would say nothing about this case.
        ASSERT_FALSE(ParseRecording(c.text, "bad.hid", devices, error));
        EXPECT_EQ(error.file, "bad.hid");
        EXPECT_EQ(error.line, c.line);
        // A substring is enough to tell which check refused the line, and lets the rest of the
        // wording change.
        EXPECT_THAT(error.reason, HasSubstr(c.reason));
        EXPECT_THAT(devices, IsEmpty());
    }
}

TEST(RecordingParser, ErrorMessageNamesFileAndLine) {
    EXPECT_EQ((RecordingError{"panel.hid", 7, "E: report is empty"}).message(), "panel.hid:7: E: report is empty");
    EXPECT_EQ((RecordingError{"panel.hid", 0, "no device in the file"}).message(), "panel.hid: no device in the file");

    std::vector<RecordedDevice> devices;
    RecordingError error;
    const std::string missing = kRecordings + "no-such-recording.hid";
    ASSERT_FALSE(ReadRecordingFile(missing, devices, error));
    // A file that cannot be opened gives an error without a line number. The last part is the
    // system's own text for a missing file.
    EXPECT_EQ(error.message(), missing + ": cannot open: No such file or directory");
}

TEST(RecordingFile, WhatIsNoRecordingFileIsNamedAndUnboundedInputsRefused) {
    std::vector<RecordedDevice> devices;
    RecordingError error;
    // A directory needs a check of its own: on Linux, opening one for reading succeeds, and it is
    // the read that fails.
    ASSERT_FALSE(ReadRecordingFile(kRecordings, devices, error));
    EXPECT_EQ(error.message(), kRecordings + ": is a directory, not a file");
    // A node that never ends is read only up to the limit.
    ASSERT_FALSE(ReadRecordingFile("/dev/zero", devices, error));
    // /dev/zero reports a size of 0, so a check of the file size alone would let it through; the
    // limit has to hold while bytes are read.
    EXPECT_EQ(error.message(), "/dev/zero: larger than 64 MiB, the limit for a recording");
    EXPECT_THAT(devices, IsEmpty());
}

// A plain hid-recorder file, replayed through the bus: a device without
// report IDs reaches the reader with the ID byte 0 put first.
TEST(RecordingFile, PlainHidRecorderMouse) {
    std::vector<RecordedDevice> devices;
    RecordingError error;
    ASSERT_TRUE(ReadRecordingFile(kRecordings + "mouse-3-button.hid", devices, error)) << error.message();
    ASSERT_EQ(devices.size(), 1u);
    const RecordedDevice& mouse = devices[0];
    EXPECT_EQ(mouse.model.name, "Synthetic 3-Button Mouse");
    EXPECT_EQ(mouse.model.physicalPath, "usb-0000:00:14.0-3/input0");
    EXPECT_EQ(mouse.model.vendorId, 0x1209);
    EXPECT_EQ(mouse.model.descriptor.size(), 52u);
    EXPECT_EQ(mouse.model.versionNumber, 0);
    EXPECT_FALSE(mouse.model.serialNumber.has_value());
    EXPECT_THAT(mouse.model.featureReplies, IsEmpty());
    ASSERT_EQ(mouse.reports.size(), 4u);
    EXPECT_DOUBLE_EQ(mouse.reports[3].seconds, 1.25);

    SimBus bus;
    const SimDeviceId id = bus.addDevice(mouse.model);
    // The parser leaves the model's path empty, so the path to open is asked from the bus by the
    // device's id.
    auto handle = bus.open(bus.pathOf(id));
    ASSERT_NE(handle, nullptr);
    WakeEvent wake;
    // Each report is queued and read before the next, so the buffer compared belongs to this
    // report.
    for (const TimedReport& report : mouse.reports) {
        SCOPED_TRACE(report.line);
        ASSERT_TRUE(bus.queueInput(id, report.bytes));
        // Five bytes: the ID byte and four of data. The 0xee fill would show in the comparison if
        // the read left a byte unwritten.
        std::vector<uint8_t> buffer(5, 0xee);
        const ReadResult result = handle->readInput(buffer, wake);
        ASSERT_EQ(result.status, ReadStatus::Report);
        EXPECT_EQ(result.length, 5u);
        std::vector<uint8_t> expected = report.bytes;
        // The device numbers no reports, so recorded bytes {a, b, c, d} are expected as {0, a, b,
        // c, d}.
        expected.insert(expected.begin(), 0x00);
        EXPECT_EQ(buffer, expected);
    }
    // Byte 0 names the report asked for; with no recorded replies the call fails instead of
    // returning zeros.
    std::vector<uint8_t> feature = {0x01, 0x00};
    EXPECT_FALSE(handle->getFeature(feature));  // a plain recording answers no GET
}

// Several devices in one file, with the extension lines, used through the bus.
TEST(RecordingFile, SeveralDevicesWithExtensions) {
    std::vector<RecordedDevice> devices;
    RecordingError error;
    ASSERT_TRUE(ReadRecordingFile(kRecordings + "vendor-panels-extensions.hid", devices, error)) << error.message();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].model.versionNumber, 0x0200);
    EXPECT_EQ(devices[0].model.serialNumber, "SIM-0001");
    EXPECT_EQ(devices[1].model.versionNumber, 0x0105);
    EXPECT_FALSE(devices[1].model.serialNumber.has_value());
    ASSERT_EQ(devices[0].reports.size(), 2u);
    ASSERT_EQ(devices[1].reports.size(), 1u);
    // The first byte is report ID 1, written in the recording itself, since this device numbers
    // its reports.
    EXPECT_EQ(devices[0].reports[1].bytes, (std::vector<uint8_t>{0x01, 0, 0, 0, 0}));
    EXPECT_EQ(devices[1].reports[0].bytes, (std::vector<uint8_t>{0x01, 0, 0, 0, 2}));

    SimBus bus;
    const SimDeviceId good = bus.addDevice(devices[0].model);
    const SimDeviceId faulty = bus.addDevice(devices[1].model);
    // The devices need different paths, or opening one could reach the other.
    EXPECT_NE(bus.pathOf(good), bus.pathOf(faulty));

    auto handle = bus.open(bus.pathOf(faulty));
    // Byte 0 chooses the recorded reply; the zeros only give room for it and are overwritten on
    // success.
    std::vector<uint8_t> feature = {0x02, 0, 0, 0, 0};
    ASSERT_TRUE(handle->getFeature(feature));
    EXPECT_EQ(feature, (std::vector<uint8_t>{0x02, 0x0f, 0x00, 0x00, 0x01}));
    feature = {0x03, 0, 0, 0, 0};
    EXPECT_FALSE(handle->getFeature(feature));  // no reply recorded for report 3
    const std::vector<uint8_t> output = {0x03, 1, 2, 3, 4};
    // The send fault is a countdown: the first two writes use it up and the third succeeds, so no
    // other write may come before these on this device.
    EXPECT_FALSE(handle->writeOutput(output));
    EXPECT_FALSE(handle->writeOutput(output));
    EXPECT_TRUE(handle->writeOutput(output));

    // A device with report IDs: reports reach the reader as recorded.
    auto reader = bus.open(bus.pathOf(good));
    ASSERT_TRUE(bus.queueInput(good, devices[0].reports[0].bytes));
    WakeEvent wake;
    // Five bytes, exactly the length of the recorded report. Unlike for the mouse, no ID byte may
    // be put in front, or the report would be shifted by one and cut.
    std::vector<uint8_t> buffer(5);
    ASSERT_EQ(reader->readInput(buffer, wake).status, ReadStatus::Report);
    EXPECT_EQ(buffer, devices[0].reports[0].bytes);
}

// The steps of the players: by time; equal times by file, then by line, so a
// pull written before a report of the same time comes first.
TEST(RecordingTimeline, PlaysByTimeThenFileThenLine) {
    const auto first = ParseGood(
        "R: 1 c0\n"
        "# qzdev: unplug 1\n"  // line 2
        "E: 1.000000 1 0a\n"   // line 3: the device is pulled by then
        "# qzdev: plug 2\n");  // line 4
    const auto second = ParseGood(
        "R: 1 c0\n"
        "E: 0.500000 1 0b\n"
        "E: 1.000000 1 0c\n");
    // at(0) throws if a parse failed and gave no device, where [0] would be undefined.
    std::vector<RecordedDevice> devices = {first.at(0), second.at(0)};
    const std::vector<PlayStep> steps = PlayOrder(devices, {0, 1});
    using Kind = PlayStep::Kind;
    struct Step {
        Kind kind;
        size_t device;
        int byte;  // -1 for a pull or plug
    };
    const std::vector<Step> expected = {
        {Kind::Report, 1, 0x0b}, {Kind::Unplug, 0, -1}, {Kind::Report, 0, 0x0a},
        {Kind::Report, 1, 0x0c}, {Kind::Plug, 0, -1},
    };
    // Fatal, because the loop indexes both lists by i.
    ASSERT_EQ(steps.size(), expected.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].kind, expected[i].kind);
        EXPECT_EQ(steps[i].device, expected[i].device);
        // A pull or plug carries no bytes and maps to -1, a value no byte can have; one comparison
        // then covers both sorts of step.
        EXPECT_EQ(steps[i].bytes ? (*steps[i].bytes)[0] : -1, expected[i].byte);
    }
}

// What QZDEV_SIMULATE gives: every usable entry's devices, and one line for
// each entry that is not, naming it and why.
TEST(RecordedBus, EntriesThatCannotBeUsedAreNamedAndTheOthersStillPlay) {
    const std::string mouse = kRecordings + "mouse-3-button.hid";
    std::vector<std::string> problems;
    // The list splits into five entries: the mouse, an empty one from '::', the missing file, the
    // directory, and the mouse again.
    const std::shared_ptr<SimBus> bus =
        MakeRecordedBus(mouse + "::/nonexistent.rec:" + kRecordings + ":" + mouse, problems);
    ASSERT_TRUE(bus);
    // The two usable entries name the same file, and each gives a device of its own: repeated
    // entries are not merged.
    EXPECT_EQ(bus->devices().size(), 2u);
    // One line for each of the three bad entries, in list order. Entries are counted from 1 with
    // the empty one included, so the numbers match the list as it was written.
    EXPECT_THAT(problems, ElementsAre("entry 2 of 5 is empty", HasSubstr("entry 3 of 5, /nonexistent.rec"),
                                      "entry 4 of 5, " + kRecordings + ": is a directory, not a file"));
    // An empty entry is kept, also after a last separator: 'a::b:' gives four. Dropping them here
    // would shift the numbers in the messages above.
    EXPECT_EQ(SplitFileList("a::b:"), (std::vector<std::string>{"a", "", "b", ""}));
    // ';' separates too, as in Windows lists, and a drive letter's ':' does not.
    EXPECT_EQ(SplitFileList("C:\\m\\a.rec;d:/b.rec;c.rec"),
              (std::vector<std::string>{"C:\\m\\a.rec", "d:/b.rec", "c.rec"}));
    // A single letter is a drive only when a slash or backslash follows the ':'; in 'x:y.rec' none
    // does, so the ':' separates.
    EXPECT_EQ(SplitFileList("x:y.rec"), (std::vector<std::string>{"x", "y.rec"}));
}

}  // namespace
}  // namespace qzdev::platform::sim
