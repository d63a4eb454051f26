// qzdev caps: reads a report descriptor (hex text, a C array, the binary
// file, a recording, or a device's own) and prints the capabilities that the
// descriptor parser derives for one top-level collection, as a listing or as
// one JSON object. A device whose system gives no descriptor (Windows) has
// the capabilities the system reports printed instead, as far as they go.
#include "caps_command.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "command_line.h"
#include "device_target.h"
#include "qzdev_internal.h"

namespace qzdev::tool {

namespace {

constexpr const char* kCommandName = "caps";
// Top-level collections are counted in 16 bits.
constexpr uint64_t kMaxCollection = 65535;

void PrintUsage(std::ostream& out) {
    out << "Usage: qzdev caps [--json] [--collection N] [DEVICE|FILE|-]\n"
           "Print the capabilities of a HID report descriptor as Windows reports them\n"
           "for one top-level collection: the first, or the N-th counted from 0.\n"
           "FILE holds the descriptor in one of these forms:\n"
           "  hex bytes, separated by spaces or commas or not at all, with or without 0x;\n"
           "    '#' and '//' start a comment, '/* */' encloses one, and of a C array\n"
           "    only what stands between its braces is read\n"
           "  the binary descriptor, e.g. /sys/class/hidraw/hidraw0/device/report_descriptor\n"
           "  a hid-recorder recording, whose first device's R: line is read\n"
           "Without FILE, or with '-', the descriptor is read from standard input.\n"
           "DEVICE is a HID interface's device file (/dev/hidraw3) or its path as\n"
           "'qzdev list --all' prints it: the descriptor is read from the device. Where\n"
           "the system gives none (Windows), the capabilities it reports are printed,\n"
           "with a line that says what they leave out.\n"
           "  --json           print one JSON object instead of a listing\n"
           "  --collection N   the top-level collection to print, 0 to 65535 (default 0)\n";
}

// ---- Reading the descriptor ----

// Text has no control bytes but line ends and tabs; a binary descriptor has
// some (its Usage Page items start with 0x05 or 0x06, Usages with 0x09).
bool IsBinary(std::string_view content) {
    return std::any_of(content.begin(), content.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\v' && c != '\f') || byte == 0x7F;
    });
}

// A recording line starts with one capital letter and a colon ("R:", "E:").
bool IsRecordingLine(std::string_view text) {
    return text.size() >= 2 && text[0] >= 'A' && text[0] <= 'Z' && text[1] == ':';
}

// Whether the first line that is neither blank nor a '#' comment is a
// recording line.
bool LooksLikeRecording(std::string_view content) {
    while (!content.empty()) {
        const size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        const size_t indent = line.find_first_not_of(" \t\r");
        if (indent == std::string_view::npos || line[indent] == '#') continue;
        return IsRecordingLine(line.substr(indent));
    }
    return false;
}

// Blanks out comments ('#' and '//' to the end of the line, '/* */') and,
// when the text holds a C array, everything outside its braces. Line ends
// and every other byte stay where they are, so that offsets still name the
// input's own bytes.
bool BlankOutNonData(std::string& text, text::HexTextFault& fault) {
    auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k)
            if (text[k] != '\n') text[k] = ' ';
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '#' || text.compare(i, 2, "//") == 0) {
            const size_t end = std::min(text.find('\n', i), text.size());
            blank(i, end);
            i = end;
        } else if (text.compare(i, 2, "/*") == 0) {
            const size_t close = text.find("*/", i + 2);
            if (close == std::string::npos) {
                fault = {i, "comment '/*' not closed"};
                return false;
            }
            blank(i, close + 2);
            i = close + 1;
        }
    }
    const size_t open = text.find('{');
    if (open == std::string::npos) return true;
    const size_t close = text.find('}', open);
    if (close == std::string::npos) {
        fault = {open, "'{' without '}'"};
        return false;
    }
    blank(0, open + 1);
    blank(close, text.size());
    return true;
}

int LineOf(std::string_view content, size_t offset) {
    return 1 + static_cast<int>(std::count(content.begin(), content.begin() + std::min(offset, content.size()), '\n'));
}

// Reads the descriptor out of the input, whichever form it has. False,
// with what is wrong in `problem`, when it holds none.
bool ReadDescriptor(std::string_view content, const std::string& inputName, std::vector<uint8_t>& bytes,
                    std::string& problem) {
    bytes.clear();
    if (IsBinary(content)) {
        bytes.assign(content.begin(), content.end());
        return true;
    }
    const size_t markSize = content.size() - text::WithoutByteOrderMark(content).size();
    content.remove_prefix(markSize);
    if (LooksLikeRecording(content)) {
        // Recordings are read by the reader the simulated bus uses.
        std::vector<platform::sim::RecordedDevice> devices;
        platform::sim::RecordingError error;
        if (!platform::sim::ParseRecording(std::string(content), inputName, devices, error)) {
            problem = error.line > 0 ? "line " + std::to_string(error.line) + ": " + error.reason : error.reason;
            return false;
        }
        bytes = devices.front().model.descriptor;
        return true;
    }
    std::string text(content);
    text::HexTextFault fault;
    if (!BlankOutNonData(text, fault) || !text::DecodeHexWords(text, kMaxDescriptorSize, bytes, fault)) {
        problem = "line " + std::to_string(LineOf(content, fault.offset)) + " (input byte " +
                  std::to_string(markSize + fault.offset) + "): " + fault.reason;
        return false;
    }
    if (bytes.empty()) {
        problem = "no descriptor bytes";
        return false;
    }
    return true;
}

// ---- Printing ----

constexpr const char* kKindNames[kReportKindCount] = {"input", "output", "feature"};

// Where the capabilities come from, and so how much of them is known: a
// report descriptor tells everything; the capabilities a system reports
// where it gives no descriptor (Windows) leave out where each field lies
// and, for buttons, their size, count and logical range.
enum class CapsSource { Descriptor, SystemReport };

constexpr const char* kNotKnownWithoutDescriptor =
    "Not known without a report descriptor (the system gives none): where each field lies in its report, the "
    "buttons' sizes and logical ranges, and which of the device's top-level collections this is";

// Whether a capability's size, count and logical range are known.
bool SizeKnown(bool isButton, CapsSource source) { return !isButton || source == CapsSource::Descriptor; }

void PrintJsonCapability(std::ostream& out, const HidCapability& cap, bool sizeKnown) {
    out << "{\"usage_page\":" << cap.usagePage << ", \"report_id\":" << unsigned{cap.reportId}
        << ", \"is_range\":" << (cap.isRange ? "true" : "false") << ", \"usage_min\":" << cap.usageMin
        << ", \"usage_max\":" << cap.usageMax;
    if (sizeKnown) {
        out << ", \"bit_size\":" << cap.bitSize << ", \"report_count\":" << cap.reportCount
            << ", \"logical_min\":" << cap.logicalMin << ", \"logical_max\":" << cap.logicalMax;
    }
    out << "}";
}

void PrintJsonList(std::ostream& out, const char* name, const std::vector<HidCapability>& caps, bool sizeKnown) {
    out << "    \"" << name << "\": [";
    for (size_t i = 0; i < caps.size(); ++i) {
        out << (i == 0 ? "\n      " : ",\n      ");
        PrintJsonCapability(out, caps[i], sizeKnown);
    }
    out << (caps.empty() ? "]" : "\n    ]");
}

void PrintJson(std::ostream& out, const HidCollectionCaps& collection, CapsSource source) {
    const HidCaps& caps = collection.caps;
    out << "{\n"
        << "  \"InputReportByteLength\": " << caps.inputReportByteLength << ",\n"
        << "  \"OutputReportByteLength\": " << caps.outputReportByteLength << ",\n"
        << "  \"FeatureReportByteLength\": " << caps.featureReportByteLength << ",\n"
        << "  \"NumberInputButtonCaps\": " << caps.numberInputButtonCaps << ",\n"
        << "  \"NumberInputValueCaps\": " << caps.numberInputValueCaps << ",\n"
        << "  \"NumberOutputButtonCaps\": " << caps.numberOutputButtonCaps << ",\n"
        << "  \"NumberOutputValueCaps\": " << caps.numberOutputValueCaps << ",\n"
        << "  \"NumberFeatureButtonCaps\": " << caps.numberFeatureButtonCaps << ",\n"
        << "  \"NumberFeatureValueCaps\": " << caps.numberFeatureValueCaps;
    for (int k = 0; k < kReportKindCount; ++k) {
        const HidCapabilityLists& lists = collection.of(static_cast<ReportKind>(k));
        out << ",\n  \"" << kKindNames[k] << "\": {\n";
        PrintJsonList(out, "button", lists.button, SizeKnown(true, source));
        out << ",\n";
        PrintJsonList(out, "value", lists.value, SizeKnown(false, source));
        out << "\n  }";
    }
    if (source == CapsSource::SystemReport) out << ",\n  \"not_known\": \"" << kNotKnownWithoutDescriptor << '"';
    out << "\n}\n";
}

std::string Hex4(unsigned value) { return "0x" + text::HexNumber(value & 0xFFFF, 4, text::HexCase::Upper); }

void PrintCapabilityLine(std::ostream& out, const char* type, const HidCapability& cap, bool sizeKnown,
                         CapsSource source) {
    out << "  " << type << "  page " << Hex4(cap.usagePage) << "  report " << unsigned{cap.reportId};
    if (cap.isRange) {
        out << "  usages " << Hex4(cap.usageMin) << ".." << Hex4(cap.usageMax);
    } else {
        out << "  usage " << Hex4(cap.usageMin);
    }
    if (sizeKnown) {
        out << "  " << cap.reportCount << " x " << cap.bitSize << " bit"
            << "  logical " << cap.logicalMin << ".." << cap.logicalMax;
    }
    out << "  data " << cap.dataIndexMin;
    if (cap.dataIndexMax != cap.dataIndexMin) out << ".." << cap.dataIndexMax;
    out << "  link " << cap.linkCollection;
    if (source == CapsSource::Descriptor) out << "  at byte " << cap.bytePosition << " bit " << cap.bitPosition;
    out << '\n';
}

// `heading` names the collection: which one of how many, where that is known.
void PrintListing(std::ostream& out, const std::string& heading, const HidCollectionCaps& collection,
                  CapsSource source) {
    const HidCaps& caps = collection.caps;
    out << heading << ": usage page " << Hex4(caps.usagePage) << ", usage " << Hex4(caps.usage) << '\n';
    if (source == CapsSource::SystemReport) out << kNotKnownWithoutDescriptor << '\n';
    out << "Report byte lengths: input " << caps.inputReportByteLength << ", output " << caps.outputReportByteLength
        << ", feature " << caps.featureReportByteLength << '\n'
        << "Link collection nodes: " << caps.numberLinkCollectionNodes << '\n';
    const uint16_t dataIndices[kReportKindCount] = {caps.numberInputDataIndices, caps.numberOutputDataIndices,
                                                    caps.numberFeatureDataIndices};
    for (int k = 0; k < kReportKindCount; ++k) {
        const HidCapabilityLists& lists = collection.of(static_cast<ReportKind>(k));
        out << kKindNames[k] << ": " << lists.button.size() << " button caps, " << lists.value.size() << " value caps, "
            << dataIndices[k] << " data indices\n";
        for (const HidCapability& cap : lists.button)
            PrintCapabilityLine(out, "button", cap, SizeKnown(true, source), source);
        for (const HidCapability& cap : lists.value)
            PrintCapabilityLine(out, "value ", cap, SizeKnown(false, source), source);
    }
}

void PrintCollection(std::ostream& out, bool json, const std::string& heading, const HidCollectionCaps& collection,
                     CapsSource source) {
    if (json) {
        PrintJson(out, collection, source);
    } else {
        PrintListing(out, heading, collection, source);
    }
}

// ---- The command ----

struct CapsOptions {
    bool json = false;
    size_t collection = 0;
    std::optional<std::string> file;
};

// Fills `options`; returns the usage error, if any.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, CapsOptions& options, bool& help) {
    Arguments words(args);
    while (!words.empty()) {
        const std::string word = words.take();
        if (IsHelp(word)) {
            help = true;
            return std::nullopt;
        }
        if (word == "--json") {
            options.json = true;
            continue;
        }
        std::optional<std::string> value;
        if (words.option(word, "--collection", value)) {
            uint64_t collection;
            if (!value || !ParseWholeNumber(*value, 0, kMaxCollection, collection)) {
                return NumberRangeProblem("--collection", 0, kMaxCollection) +
                       (value ? ", not '" + text::Excerpt(*value) + "'" : "");
            }
            options.collection = static_cast<size_t>(collection);
            continue;
        }
        if (word.size() > 1 && word[0] == '-') return "unknown option '" + text::Excerpt(word) + "'";
        if (options.file) return "more than one input file";
        options.file = word;
    }
    return std::nullopt;
}

}  // namespace

int RunCapsCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    CapsOptions options;
    bool help = false;
    if (const std::optional<std::string> problem = ParseOptions(args, options, help)) {
        return UsageError(err, kCommandName, *problem);
    }
    if (help) {
        PrintUsage(out);
        return kExitOk;
    }

    const bool fromStdin = !options.file || *options.file == "-";
    const std::string inputName = fromStdin ? "<stdin>" : *options.file;
    const std::string prefix =
        std::string("qzdev ") + kCommandName + ": " + text::EscapedControlBytes(inputName) + ": ";
    std::vector<uint8_t> bytes;
    std::string problem;
    std::string content;
    // Any other file, a device file of another kind included (a terminal as
    // /dev/stdin), is read as the descriptor's text or bytes.
    const DeviceTarget device = fromStdin ? DeviceTarget{} : FindDeviceTarget(*platform::SelectedBus(), *options.file);
    if (device.kind == TargetKind::Interface) {
        DeviceReports reports;
        if (!ReadDeviceReports(*platform::SelectedBus(), device.path, reports, problem)) {
            err << prefix << text::EscapedControlBytes(problem) << '\n';
            return kExitFailed;
        }
        if (reports.descriptor.empty()) {
            // The system reports the interface's own collection only.
            if (options.collection != 0) {
                err << prefix << "no top-level collection " << options.collection
                    << " (the system gives no report descriptor, only the capabilities of the interface's own "
                       "collection, 0)\n";
                return kExitUsage;
            }
            PrintCollection(out, options.json, "Top-level collection", reports.capabilities.collection,
                            CapsSource::SystemReport);
            return kExitOk;
        }
        bytes = std::move(reports.descriptor);
    } else if (fromStdin) {
        if (!ReadBoundedStream(in, kMaxRecordingFileBytes, content)) {
            err << prefix << "larger than " << SizeText(kMaxRecordingFileBytes) << ", the limit for an input\n";
            return kExitUsage;
        }
    } else {
        std::string reason;
        if (!ReadBoundedFile(*options.file, kMaxRecordingFileBytes, "an input", content, reason)) {
            err << prefix << reason << '\n';
            return kExitUsage;
        }
    }

    if (device.kind != TargetKind::Interface && !ReadDescriptor(content, inputName, bytes, problem)) {
        err << prefix << problem << '\n';
        return kExitUsage;
    }

    ParsedDescriptor parsed;
    DescriptorError error;
    if (!ParseReportDescriptor(bytes, parsed, error)) {
        err << prefix << "descriptor byte " << error.offset << ": " << error.reason << '\n';
        return kExitUsage;
    }
    if (options.collection >= parsed.collections.size()) {
        err << prefix << "no top-level collection " << options.collection << " (the descriptor has "
            << parsed.collections.size() << ")\n";
        return kExitUsage;
    }

    PrintCollection(out, options.json,
                    "Top-level collection " + std::to_string(options.collection) + " of " +
                        std::to_string(parsed.collections.size()),
                    parsed.collections[options.collection], CapsSource::Descriptor);
    return kExitOk;
}

}  // namespace qzdev::tool
