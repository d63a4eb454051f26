// qzdev caps: reads a report descriptor written as hex text and prints the
// capabilities that the descriptor parser derives for one top-level
// collection, as a listing or as one JSON object.
#include "caps_command.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>

#include "command_line.h"
#include "descriptor/parser.h"
#include "text.h"

namespace qzdev::tool {

namespace {

constexpr const char* kCommandName = "caps";
// A line of the longest descriptor, however it is written, is far shorter;
// a recording's E: lines are skipped without being kept.
constexpr size_t kMaxLineLength = 64 * 1024;
// Far more hex text than the longest descriptor needs, comments included.
constexpr size_t kMaxHexTextLength = 1024 * 1024;

void PrintUsage(std::ostream& out) {
    out << "Usage: qzdev caps [--json] [--collection N] [FILE|-]\n"
           "Print the capabilities of a HID report descriptor as Windows reports them\n"
           "for one top-level collection: the first, or the N-th counted from 0.\n"
           "FILE holds the descriptor as hex bytes (separated by spaces or commas or not\n"
           "at all, with or without 0x; '#' starts a comment), or is a hid-recorder\n"
           "recording whose first R: line is read. Without FILE, or with '-', the\n"
           "descriptor is read from standard input.\n"
           "  --json           print one JSON object instead of a listing\n"
           "  --collection N   the top-level collection to print (default 0)\n";
}

// ---- Reading the descriptor text ----

struct TextFault {
    int line = 0;
    size_t offset = 0;  // byte of the input at fault
    std::string reason;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Reads one line without its '\n'. False at the end of the input or when the
// line is longer than kMaxLineLength (`tooLong` then set).
bool ReadLine(std::istream& in, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    std::streambuf* buffer = in.rdbuf();
    if (buffer == nullptr) return false;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) return !line.empty();
        if (c == '\n') return true;
        if (line.size() == kMaxLineLength) {
            tooLong = true;
            return false;
        }
        line.push_back(static_cast<char>(c));
    }
}

// A recording line starts with one capital letter and a colon ("R:", "E:").
bool IsRecordingLine(std::string_view text) {
    return text.size() >= 2 && text[0] >= 'A' && text[0] <= 'Z' && text[1] == ':';
}

// Appends the hex bytes of `text` (which starts at input byte `offset`).
// Words are separated by blanks or commas; a word is "0x" and one or two
// digits, or an even number of digits with or without "0x".
bool DecodeHex(std::string_view text, size_t offset, int line, std::vector<uint8_t>& bytes,
               TextFault& fault) {
    size_t i = 0;
    while (i < text.size()) {
        if (IsBlank(text[i]) || text[i] == ',') {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && !IsBlank(text[i]) && text[i] != ',') ++i;
        std::string_view word = text.substr(start, i - start);
        size_t digitsAt = start;
        const bool prefixed = word.size() >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
        if (prefixed) {
            word.remove_prefix(2);
            digitsAt += 2;
        }
        for (size_t d = 0; d < word.size(); ++d) {
            if (text::HexDigitValue(word[d]) < 0) {
                fault = {line, offset + digitsAt + d,
                         "'" + std::string(1, word[d]) + "' is not a hex digit"};
                return false;
            }
        }
        if (word.empty() || (word.size() % 2 != 0 && !(prefixed && word.size() == 1))) {
            fault = {line, offset + start,
                     "'" + std::string(text.substr(start, i - start)) +
                         "' is not a whole number of hex bytes"};
            return false;
        }
        if (word.size() == 1) {
            bytes.push_back(static_cast<uint8_t>(text::HexDigitValue(word[0])));
            continue;
        }
        for (size_t d = 0; d < word.size(); d += 2) {
            bytes.push_back(static_cast<uint8_t>(text::HexDigitValue(word[d]) << 4 | text::HexDigitValue(word[d + 1])));
        }
    }
    return true;
}

// "R: <length> <hex bytes>": the bytes must be as many as announced.
bool DecodeRecordedDescriptor(std::string_view text, size_t offset, int line,
                              std::vector<uint8_t>& bytes, TextFault& fault) {
    size_t i = 2;  // past "R:"
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t lengthAt = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    const std::string_view lengthWord = text.substr(lengthAt, i - lengthAt);
    size_t announced = 0;
    const auto [end, status] =
        std::from_chars(lengthWord.data(), lengthWord.data() + lengthWord.size(), announced);
    if (lengthWord.empty() || status != std::errc{} || end != lengthWord.data() + lengthWord.size()) {
        fault = {line, offset + lengthAt, "R: line without a decimal descriptor length"};
        return false;
    }
    if (!DecodeHex(text.substr(i), offset + i, line, bytes, fault)) return false;
    if (bytes.size() != announced) {
        fault = {line, offset, "R: line announces " + std::to_string(announced) +
                                   " bytes but holds " + std::to_string(bytes.size())};
        return false;
    }
    return true;
}

// Reads the descriptor: the first R: line of a recording, or else every
// hex byte of the text.
bool ReadDescriptorText(std::istream& in, std::vector<uint8_t>& bytes, TextFault& fault) {
    bytes.clear();
    std::string line;
    bool tooLong = false;
    bool recording = false;
    int lineNumber = 0;
    size_t offset = 0;  // of the current line
    for (; ReadLine(in, line, tooLong); offset += line.size() + 1) {
        ++lineNumber;
        std::string_view text = line;
        const size_t indent = text.find_first_not_of(" \t\r");
        if (indent == std::string_view::npos || text[indent] == '#') continue;
        text.remove_prefix(indent);
        const size_t textOffset = offset + indent;

        if (IsRecordingLine(text)) {
            if (!bytes.empty()) {
                fault = {lineNumber, textOffset, "recording line after hex bytes"};
                return false;
            }
            recording = true;
            if (text[0] != 'R') continue;
            return DecodeRecordedDescriptor(text, textOffset, lineNumber, bytes, fault);
        }
        if (recording) {
            fault = {lineNumber, textOffset, "neither a recording line nor a comment"};
            return false;
        }
        if (offset + line.size() > kMaxHexTextLength) {
            fault = {lineNumber, offset, "input longer than " + std::to_string(kMaxHexTextLength) +
                                             " bytes"};
            return false;
        }
        const size_t comment = text.find('#');
        if (!DecodeHex(text.substr(0, comment), textOffset, lineNumber, bytes, fault)) return false;
    }
    if (tooLong) {
        fault = {lineNumber + 1, offset,
                 "line longer than " + std::to_string(kMaxLineLength) + " characters"};
        return false;
    }
    if (recording) {
        fault = {lineNumber, offset, "recording without an R: line"};
        return false;
    }
    if (bytes.empty()) {
        fault = {lineNumber, offset, "no descriptor bytes"};
        return false;
    }
    return true;
}

// ---- Printing ----

constexpr const char* kKindNames[kReportKindCount] = {"input", "output", "feature"};

void PrintJsonCapability(std::ostream& out, const HidCapability& cap) {
    out << "{\"usage_page\":" << cap.usagePage << ", \"report_id\":" << unsigned{cap.reportId}
        << ", \"is_range\":" << (cap.isRange ? "true" : "false") << ", \"usage_min\":" << cap.usageMin
        << ", \"usage_max\":" << cap.usageMax << ", \"bit_size\":" << cap.bitSize
        << ", \"report_count\":" << cap.reportCount << ", \"logical_min\":" << cap.logicalMin
        << ", \"logical_max\":" << cap.logicalMax << "}";
}

void PrintJsonList(std::ostream& out, const char* name, const std::vector<HidCapability>& caps) {
    out << "    \"" << name << "\": [";
    for (size_t i = 0; i < caps.size(); ++i) {
        out << (i == 0 ? "\n      " : ",\n      ");
        PrintJsonCapability(out, caps[i]);
    }
    out << (caps.empty() ? "]" : "\n    ]");
}

void PrintJson(std::ostream& out, const HidCollectionCaps& collection) {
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
        PrintJsonList(out, "button", lists.button);
        out << ",\n";
        PrintJsonList(out, "value", lists.value);
        out << "\n  }";
    }
    out << "\n}\n";
}

std::string Hex4(unsigned value) { return "0x" + text::HexNumber(value & 0xFFFF, 4, text::HexCase::Upper); }

void PrintCapabilityLine(std::ostream& out, const char* type, const HidCapability& cap) {
    out << "  " << type << "  page " << Hex4(cap.usagePage) << "  report " << unsigned{cap.reportId};
    if (cap.isRange) {
        out << "  usages " << Hex4(cap.usageMin) << ".." << Hex4(cap.usageMax);
    } else {
        out << "  usage " << Hex4(cap.usageMin);
    }
    out << "  " << cap.reportCount << " x " << cap.bitSize << " bit"
        << "  logical " << cap.logicalMin << ".." << cap.logicalMax << "  data " << cap.dataIndexMin;
    if (cap.dataIndexMax != cap.dataIndexMin) out << ".." << cap.dataIndexMax;
    out << "  link " << cap.linkCollection << "  at byte " << cap.bytePosition << " bit "
        << cap.bitPosition << '\n';
}

void PrintListing(std::ostream& out, const ParsedDescriptor& parsed, size_t index) {
    const HidCollectionCaps& collection = parsed.collections[index];
    const HidCaps& caps = collection.caps;
    out << "Top-level collection " << index << " of " << parsed.collections.size() << ": usage page "
        << Hex4(caps.usagePage) << ", usage " << Hex4(caps.usage) << '\n'
        << "Report byte lengths: input " << caps.inputReportByteLength << ", output "
        << caps.outputReportByteLength << ", feature " << caps.featureReportByteLength << '\n'
        << "Link collection nodes: " << caps.numberLinkCollectionNodes << '\n';
    const uint16_t dataIndices[kReportKindCount] = {
        caps.numberInputDataIndices, caps.numberOutputDataIndices, caps.numberFeatureDataIndices};
    for (int k = 0; k < kReportKindCount; ++k) {
        const HidCapabilityLists& lists = collection.of(static_cast<ReportKind>(k));
        out << kKindNames[k] << ": " << lists.button.size() << " button caps, " << lists.value.size()
            << " value caps, " << dataIndices[k] << " data indices\n";
        for (const HidCapability& cap : lists.button) PrintCapabilityLine(out, "button", cap);
        for (const HidCapability& cap : lists.value) PrintCapabilityLine(out, "value ", cap);
    }
}

// ---- The command ----

struct CapsOptions {
    bool json = false;
    size_t collection = 0;
    std::optional<std::string> file;
};

// Fills `options`; returns the usage error, if any.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, CapsOptions& options,
                                        bool& help) {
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
        if (word == "--collection" || word.rfind("--collection=", 0) == 0) {
            const std::optional<std::string> value =
                word == "--collection" ? words.takeValue() : word.substr(word.find('=') + 1);
            if (!value) return "--collection needs a number";
            if (value->empty() || value->size() > 5 ||
                value->find_first_not_of("0123456789") != std::string::npos) {
                return "--collection needs a number, not '" + *value + "'";
            }
            options.collection = std::stoul(*value);
            continue;
        }
        if (word.size() > 1 && word[0] == '-') return "unknown option '" + word + "'";
        if (options.file) return "more than one input file";
        options.file = word;
    }
    return std::nullopt;
}

}  // namespace

int RunCapsCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err) {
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
    const std::string prefix = std::string("qzdev ") + kCommandName + ": " + inputName + ": ";
    std::ifstream file;
    if (!fromStdin) {
        file.open(*options.file, std::ios::binary);
        if (!file) {
            err << prefix << "cannot open: " << std::strerror(errno) << '\n';
            return kExitUsage;
        }
    }

    std::vector<uint8_t> bytes;
    TextFault fault;
    if (!ReadDescriptorText(fromStdin ? in : file, bytes, fault)) {
        err << prefix << "line " << fault.line << " (input byte " << fault.offset
            << "): " << fault.reason << '\n';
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

    if (options.json) {
        PrintJson(out, parsed.collections[options.collection]);
    } else {
        PrintListing(out, parsed, options.collection);
    }
    return kExitOk;
}

}  // namespace qzdev::tool
