/*
 * Turns the text of a recording into devices, each with its model, timed reports and plug times,
 * or into an error that names file, line and reason. Reading a file loads its text within a size
 * bound and passes it to the same parse as text from memory. The parser goes line by line: a D:
 * line chooses the current device, and the lines after it fill that device in. Comment lines are
 * skipped unless they carry the extension prefix, which adds what the plain tags cannot say. The
 * first fault ends the parse, and the caller's list is then left empty.
 */
#include "platform/sim/recording.h"

#include <string_view>

#include "bounded_file.h"
#include "platform/sim/recording_text.h"
#include "text.h"

namespace qzdev::platform::sim {

namespace {

// Bounds on what one line may carry; a HID descriptor and a HID report on
// Linux are each at most 4096 bytes.
constexpr uint64_t kMaxDescriptorBytes = 4096;
// Also the limit for the reply bytes of a feature line.
constexpr uint64_t kMaxReportBytes = 4096;
// Small enough for the int that fault() stores the count in.
constexpr uint64_t kMaxSendFailures = 1000000;
// Keeps times in microseconds far inside an int64_t: the largest is about 10^15, where the type
// holds about 9 * 10^18.
constexpr uint64_t kMaxSeconds = 1000000000;  // about 31 years
constexpr std::string_view kExtensionPrefix = "qzdev:";

// A word of the file as an error message quotes it: short, with control
// bytes escaped, whatever the file holds.
std::string Quoted(std::string_view word) {
    std::string quoted = "'";
    quoted += text::Excerpt(word);
    quoted += '\'';
    return quoted;
}

// Boolean faults by the name extension lines give them.
struct FlagFault {
    std::string_view name;
    bool SimFaults::*flag;
};
// A fault that is simply on or off needs no more than a row here, as fault() sets it through the
// member pointer. send-fails stands apart because it takes a count.
constexpr FlagFault kFlagFaults[] = {
    {"open-fails", &SimFaults::openFails},
    {"descriptor-unreadable", &SimFaults::descriptorUnreadable},
    {"descriptor-withheld", &SimFaults::descriptorWithheld},
    {"feature-get-fails", &SimFaults::featureGetFails},
    {"reads-fail", &SimFaults::readsFail},
    {"detail-fails", &SimFaults::detailFails},
};
constexpr std::string_view kSendFailsFault = "send-fails";

// Good for one text: the line number, the devices and the current index are not reset by parse().
// The file name and the error are held by reference and must outlive the parser.
class RecordingParser {
public:
    RecordingParser(const std::string& file, RecordingError& error) : file_(file), error_(error) {}

    bool parse(std::string_view text, std::vector<RecordedDevice>& out);

private:
    // A device under construction: the recorded data, which parse() passes on, and bookkeeping
    // that matters only while lines are read.
    struct Device {
        RecordedDevice recorded;
        // The line that brought the device into being, which the error for a missing R: line
        // points to.
        int firstLine = 0;
        bool hasDescriptor = false;
        bool hasName = false;
        bool hasPhysical = false;
        bool hasIds = false;
        bool hasVersion = false;
        bool hasSerial = false;
        // Time of the latest E: line in whole microseconds, so that the order check compares
        // integers; -1 lies below any time a line can give.
        int64_t lastMicros = -1;
        // Kept apart from lastMicros: plug lines must be in order among themselves, but not
        // relative to the E: lines.
        int64_t lastPlugMicros = -1;
    };

    bool parseLine(std::string_view line);
    bool deviceIndex(std::string_view rest);
    bool descriptor(std::string_view rest);
    bool ids(std::string_view rest);
    bool event(std::string_view rest);
    bool unmodifiedEvent(std::string_view rest);
    bool parseTimedReport(std::string_view tag, std::string_view rest, int64_t& micros, std::vector<uint8_t>& bytes);
    bool comment(std::string_view rest);
    bool extension(std::string_view keyword, std::string_view args);
    bool fault(const std::vector<std::string_view>& words);
    bool plugLine(TimedPlug::Kind kind, std::string_view keyword, std::string_view args);
    bool once(bool& seen, std::string_view what);

    Device& current();
    bool fail(std::string reason);
    bool failAt(int line, std::string reason);

    const std::string& file_;
    RecordingError& error_;
    std::vector<Device> devices_;
    // An index rather than a pointer, since devices_ may move its elements when it grows.
    size_t current_ = 0;
    int line_ = 0;
    std::string_view ahead_;  // the text after the line being read
};

// The reference holds only until a D: line adds a device, which may move the others.
RecordingParser::Device& RecordingParser::current() {
    // Lines before any D: line belong to device 0.
    if (devices_.empty()) {
        devices_.emplace_back();
        devices_.back().firstLine = line_;
    }
    return devices_[current_];
}

bool RecordingParser::fail(std::string reason) { return failAt(line_, std::move(reason)); }

// Returns false in every case, so that a check can record its error and leave in one statement.
bool RecordingParser::failAt(int line, std::string reason) {
    error_ = RecordingError{file_, line, std::move(reason)};
    return false;
}

// How many lines of `text` start with "E:" before the next "D:" line: the
// reports still to come for the device being read (lines indented or
// otherwise unusual are missed, which only costs a later regrowth).
size_t ReportLinesAhead(std::string_view text) {
    size_t count = 0;
    // With "E: a", "B: b", "E: c" and "D: 1" on the lines ahead, the result is 2. At least two
    // characters must be left, as the tag test reads text[1].
    while (text.size() >= 2) {
        if (text[1] == ':') {
            if (text[0] == 'D') break;
            if (text[0] == 'E') ++count;
        }
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return count;
}

bool RecordingParser::once(bool& seen, std::string_view what) {
    if (seen) {
        return fail("second " + std::string(what) + " line for device " + std::to_string(current_));
    }
    seen = true;
    return true;
}

bool RecordingParser::parse(std::string_view text, std::vector<RecordedDevice>& out) {
    text = text::WithoutByteOrderMark(text);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline takes the whole rest, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Set before the line is parsed, because event() counts the reports still to come from
        // here.
        ahead_ = text;
        ++line_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!parseLine(line)) return false;
    }
    if (devices_.empty()) return failAt(0, "no device in the file (no R: line)");
    // Checked only at the end, since the R: line of a device may follow its other lines, and a
    // later D: line may return to a device to supply it.
    for (size_t i = 0; i < devices_.size(); ++i) {
        if (!devices_[i].hasDescriptor) {
            return failAt(devices_[i].firstLine, "device " + std::to_string(i) + " has no R: line");
        }
    }
    // Touched only after every check has passed, so a failed parse hands over no partial list.
    out.clear();
    for (Device& device : devices_) out.push_back(std::move(device.recorded));
    return true;
}

bool RecordingParser::parseLine(std::string_view line) {
    line = TrimSpace(line);
    if (line.empty()) return true;
    // Comes before the tag test, which would refuse a comment for lacking a colon in second place.
    if (line.front() == '#') return comment(line.substr(1));
    if (line.size() < 2 || line[1] != ':') return fail("not a recording line: " + Quoted(line));
    const std::string_view rest = TrimSpace(line.substr(2));
    switch (line[0]) {
    case 'D': return deviceIndex(rest);
    case 'R': return descriptor(rest);
    case 'N':
        // A tag with nothing after it gives an empty name, and a second N: line is refused all the
        // same.
        if (!once(current().hasName, "N:")) return false;
        current().recorded.model.name = std::string(rest);
        return true;
    case 'P':
        if (!once(current().hasPhysical, "P:")) return false;
        current().recorded.model.physicalPath = std::string(rest);
        return true;
    case 'I': return ids(rest);
    case 'E': return event(rest);
    case 'B': return unmodifiedEvent(rest);
    default: return fail("unknown line tag " + Quoted(line.substr(0, 2)));
    }
}

bool RecordingParser::deviceIndex(std::string_view rest) {
    uint64_t index;
    if (!ParseDecimal(rest, index)) return fail("D: needs a device index, got " + Quoted(rest));
    // With two devices known, index 0 or 1 goes back to that device, 2 adds one and 3 fails. An
    // index therefore equals the position in devices_. A device 0 made by lines before the first
    // D: line is found again by "D: 0".
    if (index < devices_.size()) {
        current_ = static_cast<size_t>(index);
        return true;
    }
    if (index != devices_.size()) {
        return fail("device index " + std::to_string(index) + " out of order (next new index is " +
                    std::to_string(devices_.size()) + ")");
    }
    devices_.emplace_back();
    devices_.back().firstLine = line_;
    current_ = devices_.size() - 1;
    return true;
}

bool RecordingParser::descriptor(std::string_view rest) {
    const auto words = SplitWords(rest);
    uint64_t length;
    if (words.empty() || !ParseDecimal(words[0], length)) {
        return fail("R: needs the descriptor length first");
    }
    if (length > kMaxDescriptorBytes) {
        return fail("descriptor of " + std::to_string(length) + " bytes exceeds " +
                    std::to_string(kMaxDescriptorBytes));
    }
    // The subtraction cannot wrap, as an empty list was refused above. "R: 3 05 01 09" has four
    // words, so its three bytes match the length.
    if (words.size() - 1 != length) {
        return fail("R: gives length " + std::to_string(length) + " but has " + std::to_string(words.size() - 1) +
                    " bytes");
    }
    std::vector<uint8_t> bytes;
    std::string_view bad;
    if (!ParseHexBytes(words, 1, bytes, bad)) return fail("not a hex byte: " + Quoted(bad));
    Device& device = current();
    if (!once(device.hasDescriptor, "R:")) return false;
    device.recorded.model.descriptor = std::move(bytes);
    return true;
}

bool RecordingParser::ids(std::string_view rest) {
    const auto words = SplitWords(rest);
    uint32_t bus, vendor, product;
    if (words.size() != 3 || !text::ParseHexDigits(words[0], 4, bus) || !text::ParseHexDigits(words[1], 4, vendor) ||
        !text::ParseHexDigits(words[2], 4, product)) {
        return fail("I: needs bus, vendor and product in hex (e.g. 'I: 3 1209 0001')");
    }
    Device& device = current();
    if (!once(device.hasIds, "I:")) return false;
    // Each number was limited to four hex digits above, so the casts lose nothing.
    device.recorded.model.busType = static_cast<uint16_t>(bus);
    device.recorded.model.vendorId = static_cast<uint16_t>(vendor);
    device.recorded.model.productId = static_cast<uint16_t>(product);
    return true;
}

// "<sec>.<usec> <length> <hex bytes>", the form of E: and B: lines. Most
// lines of a recording are of this form, so it is read in one pass over
// the line, without a list of its words; a fault is told as it would be if
// the words were looked at one check after the other: too few words, the
// time, the length, the count of bytes, the first word that is no hex byte.
bool RecordingParser::parseTimedReport(std::string_view tag, std::string_view rest, int64_t& micros,
                                       std::vector<uint8_t>& bytes) {
    auto failWith = [&](std::string_view reason) { return fail(std::string(tag) + std::string(reason)); };
    WordReader words(rest);
    const std::string_view time = words.next();
    const std::string_view lengthWord = words.next();
    // An empty word marks the end of the line, so testing the second word also catches a line
    // without a time.
    if (lengthWord.empty()) return failWith(" needs a time, a length and the report bytes");
    const size_t dot = time.find('.');
    uint64_t seconds, fraction;
    // The test for the dot comes first because the arithmetic after it needs a valid position.
    // Exactly six digits are asked for, so the fraction is a count of microseconds without
    // scaling.
    if (dot == std::string_view::npos || !ParseDecimal(time.substr(0, dot), seconds) || time.size() - dot - 1 != 6 ||
        !ParseDecimal(time.substr(dot + 1), fraction) || seconds > kMaxSeconds) {
        return failWith(" time must be <seconds>.<6-digit microseconds>, got " + Quoted(time));
    }
    uint64_t length;
    if (!ParseDecimal(lengthWord, length)) return failWith(" length is not a number: " + Quoted(lengthWord));
    if (length == 0) return failWith(" report is empty");
    if (length > kMaxReportBytes) {
        return fail("report of " + std::to_string(length) + " bytes exceeds " + std::to_string(kMaxReportBytes));
    }
    bytes.clear();
    // The length is at most kMaxReportBytes by now, so a wrong number in the file cannot ask for a
    // huge block.
    bytes.reserve(static_cast<size_t>(length));
    uint64_t count = 0;
    std::string_view bad;
    // Counting goes on past a bad word so that a wrong count is reported first: "E: 0.000000 2 01
    // zz 03" fails for having 3 bytes instead of 2, not for "zz".
    for (std::string_view word = words.next(); !word.empty(); word = words.next()) {
        ++count;
        uint8_t byte;
        if (!bad.empty() || count > length) continue;  // only counted: the line fails
        if (text::ParseHexByte(word, byte)) bytes.push_back(byte);
        else bad = word;
    }
    if (count != length) {
        return failWith(" gives length " + std::to_string(length) + " but has " + std::to_string(count) + " bytes");
    }
    if (!bad.empty()) return fail("not a hex byte: " + Quoted(bad));
    // In a file that opens with a report, current() makes device 0 here, which has no descriptor
    // yet, so the line fails.
    if (!current().hasDescriptor) return failWith(" before the R: line of device " + std::to_string(current_));
    // "12.000345" becomes 12 * 1000000 + 345 = 12000345.
    micros = static_cast<int64_t>(seconds * 1000000 + fraction);
    return true;
}

bool RecordingParser::event(std::string_view rest) {
    int64_t at;
    std::vector<uint8_t> bytes;
    if (!parseTimedReport("E:", rest, at, bytes)) return false;
    Device& device = current();
    // Equal times pass, so several reports may share one microsecond.
    if (at < device.lastMicros) return fail("E: time goes backwards");
    device.lastMicros = at;
    std::vector<TimedReport>& reports = device.recorded.reports;
    // At a device's first report, room for those ahead of it at once: a long
    // recording is then neither copied as it grows nor its memory touched
    // twice. Looked for once per device, so that lines the count misses
    // cost a regrowth, never another pass over the rest of the file.
    if (reports.empty()) reports.reserve(1 + ReportLinesAhead(ahead_));
    // The time goes back to seconds here, 12000345 to 12.000345, and the line number stays with
    // the report.
    reports.push_back(TimedReport{static_cast<double>(at) / 1e6, std::move(bytes), line_});
    return true;
}

// A B: line is the report as the device sent it, before a HID-BPF program
// changed it; the E: line after it is what the kernel delivered, and only
// that one is played. It is checked as strictly as an E: line.
bool RecordingParser::unmodifiedEvent(std::string_view rest) {
    int64_t at;
    std::vector<uint8_t> bytes;
    // The parsed time and bytes are dropped, and lastMicros is left alone, so a B: line takes no
    // part in the order check of the E: lines.
    return parseTimedReport("B:", rest, at, bytes);
}

bool RecordingParser::comment(std::string_view rest) {
    rest = TrimSpace(rest);
    // substr() cuts at the end of a shorter comment, which then simply does not match and is
    // skipped.
    if (rest.substr(0, kExtensionPrefix.size()) != kExtensionPrefix) return true;
    rest = TrimSpace(rest.substr(kExtensionPrefix.size()));
    // For "# qzdev: fault send-fails 3" the keyword is "fault" and the arguments are "send-fails
    // 3". Without a blank the whole rest is the keyword.
    const size_t end = rest.find_first_of(" \t");
    const std::string_view keyword = rest.substr(0, end);
    const std::string_view args = end == std::string_view::npos ? std::string_view() : TrimSpace(rest.substr(end));
    return extension(keyword, args);
}

bool RecordingParser::extension(std::string_view keyword, std::string_view args) {
    // An extension line ahead of any D: line creates device 0 here; a plain comment never gets
    // this far and creates none.
    SimDeviceModel& model = current().recorded.model;
    if (keyword == "version") {
        const std::string_view digits = text::WithoutHexPrefix(args);
        uint32_t version;
        if (!text::ParseHexDigits(digits, 4, version)) {
            return fail("version needs a hex number up to 0xFFFF, got " + Quoted(args));
        }
        if (!once(current().hasVersion, "version")) return false;
        model.versionNumber = static_cast<uint16_t>(version);
        return true;
    }
    if (keyword == "serial") {
        if (args.empty()) return fail("serial needs a text");
        if (!once(current().hasSerial, "serial")) return false;
        // The whole argument text is taken, so a serial number may contain blanks.
        model.serialNumber = std::string(args);
        return true;
    }
    if (keyword == "feature") {
        const auto words = SplitWords(args);
        if (words.empty()) return fail("feature needs the reply bytes, report ID first");
        if (words.size() > kMaxReportBytes) {
            return fail("feature reply exceeds " + std::to_string(kMaxReportBytes) + " bytes");
        }
        std::vector<uint8_t> bytes;
        std::string_view bad;
        if (!ParseHexBytes(words, 0, bytes, bad)) return fail("not a hex byte: " + Quoted(bad));
        // Copied out before the bytes are moved away in the next statement; the error text needs
        // it as well. There is a first byte, because an empty word list was refused above.
        const uint8_t reportId = bytes[0];
        // emplace() leaves an existing entry in place and reports false, which is how a second
        // reply for the same report ID is noticed.
        if (!model.featureReplies.emplace(reportId, std::move(bytes)).second) {
            return fail("second feature reply for report ID 0x" + text::HexNumber(reportId, 2));
        }
        return true;
    }
    if (keyword == "fault") return fault(SplitWords(args));
    if (keyword == "unplug") return plugLine(TimedPlug::Kind::Unplug, keyword, args);
    if (keyword == "plug") return plugLine(TimedPlug::Kind::Plug, keyword, args);
    if (keyword.empty()) return fail("qzdev: line without a keyword");
    return fail("unknown qzdev keyword " + Quoted(keyword));
}

bool RecordingParser::fault(const std::vector<std::string_view>& words) {
    if (words.empty()) return fail("fault needs a name");
    SimFaults& faults = current().recorded.model.faults;
    const std::string_view name = words[0];
    if (name == kSendFailsFault) {
        // Stands when no count is given: "fault send-fails" means one failure, "fault send-fails
        // 3" means three.
        uint64_t count = 1;
        if (words.size() > 2 || (words.size() == 2 && !ParseDecimal(words[1], count)) || count == 0 ||
            count > kMaxSendFailures) {
            return fail("send-fails takes one count from 1 to " + std::to_string(kMaxSendFailures));
        }
        // A later send-fails line for the same device replaces the count; it does not add to it.
        faults.sendFailures = static_cast<int>(count);
        return true;
    }
    for (const FlagFault& flag : kFlagFaults) {
        if (name != flag.name) continue;
        if (words.size() > 1) return fail("fault " + std::string(name) + " takes no count");
        // Naming the same fault twice is accepted and changes nothing.
        faults.*flag.flag = true;
        return true;
    }
    return fail("unknown fault " + Quoted(name));
}

// <seconds>[.<1 to 6 digits>] in microseconds.
bool ParsePlugTime(std::string_view word, int64_t& micros) {
    const size_t dot = word.find('.');
    uint64_t seconds;
    // Without a dot, substr() up to npos is the whole word, so "2" reads as two seconds.
    if (!ParseDecimal(word.substr(0, dot), seconds) || seconds > kMaxSeconds) return false;
    uint64_t fraction = 0;
    if (dot != std::string_view::npos) {
        const std::string_view digits = word.substr(dot + 1);
        if (digits.empty() || digits.size() > 6 || !ParseDecimal(digits, fraction)) return false;
        // Scales the digits to microseconds by how many were written: "1.5" gives 5, multiplied
        // five times to 500000, and "1.05" also gives 5, but multiplied four times to 50000.
        for (size_t i = digits.size(); i < 6; ++i) fraction *= 10;
    }
    micros = static_cast<int64_t>(seconds * 1000000 + fraction);
    return true;
}

bool RecordingParser::plugLine(TimedPlug::Kind kind, std::string_view keyword, std::string_view args) {
    const auto words = SplitWords(args);
    int64_t at;
    if (words.size() != 1 || !ParsePlugTime(words[0], at)) {
        return fail(std::string(keyword) + " needs one time in seconds (e.g. '1.5'), got " + Quoted(args));
    }
    Device& device = current();
    std::vector<TimedPlug>& plugs = device.recorded.plugs;
    // Plug and unplug must alternate for each device, while the first line may be of either kind.
    // The error names the line of the earlier one.
    if (!plugs.empty() && plugs.back().kind == kind) {
        return fail(std::string(keyword) + ": device " + std::to_string(current_) + " is already " +
                    (kind == TimedPlug::Kind::Plug ? "plugged in" : "pulled") + " (line " +
                    std::to_string(plugs.back().line) + ")");
    }
    // Two changes at the same time are allowed and keep their order in the file.
    if (at < device.lastPlugMicros) return fail(std::string(keyword) + " time goes backwards");
    device.lastPlugMicros = at;
    plugs.push_back(TimedPlug{kind, static_cast<double>(at) / 1e6, line_});
    return true;
}

}  // namespace

std::string RecordingError::message() const {
    if (line <= 0) return file + ": " + reason;
    return file + ":" + std::to_string(line) + ": " + reason;
}

bool ParseRecording(const std::string& text, const std::string& file, std::vector<RecordedDevice>& devices,
                    RecordingError& error) {
    // Parsed into a list of its own first. On success it replaces whatever `devices` held rather
    // than adding to it; on failure `devices` is emptied.
    std::vector<RecordedDevice> parsed;
    RecordingParser parser(file, error);
    if (!parser.parse(text, parsed)) {
        devices.clear();
        return false;
    }
    devices = std::move(parsed);
    return true;
}

bool ReadRecordingFile(const std::string& file, std::vector<RecordedDevice>& devices, RecordingError& error) {
    std::string text;
    std::string reason;
    if (!ReadBoundedFile(file, kMaxRecordingFileBytes, "a recording", text, reason)) {
        devices.clear();
        error = RecordingError{file, 0, reason};
        return false;
    }
    return ParseRecording(text, file, devices, error);
}

}  // namespace qzdev::platform::sim
