// qzdev caps: the JSON round trip over the captured fixtures, the input
// forms it reads, and its errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "caps_command.h"
#include "descriptor/hid_fixtures.h"
#include "support/scratch_folder.h"

namespace qzdev {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using testing::HidFixtureNames;
using testing::LoadHidFixture;

struct CommandResult {
    int status = 0;
    std::string out;
    std::string err;
};

// Runs the command inside the test process, with string streams for the standard ones, so that its
// status, output and errors can be checked apart from each other.
CommandResult RunCaps(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    CommandResult result;
    result.status = tool::RunCapsCommand(args, in, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

// The optical mouse fixture's descriptor.
constexpr const char* kMouseHex =
    "05010902a1010901a1000509190129031500250195087501810205010930093109381581257f750895038106c0c0";

class CapsJsonRoundTripTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CapsJsonRoundTripTest, PrintsTheCapabilitiesWindowsReported) {
    const json fixture = LoadHidFixture(GetParam());
    // The fixture describes one top-level collection but stores the descriptor of the whole
    // device, so the command has to be told which collection to print.
    const std::string index = std::to_string(fixture["top_level_collection"]["index_in_descriptor"].get<int>());
    const CommandResult result =
        RunCaps({"--json", "--collection", index}, fixture["whole_device_descriptor_hex"].get<std::string>());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");

    const json printed = json::parse(result.out);
    for (const char* key : {"InputReportByteLength", "OutputReportByteLength", "FeatureReportByteLength",
                            "NumberInputButtonCaps", "NumberInputValueCaps", "NumberOutputButtonCaps",
                            "NumberOutputValueCaps", "NumberFeatureButtonCaps", "NumberFeatureValueCaps"}) {
        EXPECT_EQ(printed.at(key), fixture["caps"][key]) << key;
    }
    for (const char* kind : {"input", "output", "feature"}) {
        for (const char* list : {"button", "value"}) {
            SCOPED_TRACE(std::string(kind) + " " + list);
            const json& expected = fixture[kind][list];
            const json& got = printed.at(kind).at(list);
            // Fatal on a mismatch, because the loop below uses positions of the printed list to
            // index the expected one.
            ASSERT_EQ(got.size(), expected.size());
            for (size_t i = 0; i < got.size(); ++i) {
                // The loop below walks the printed keys and skips those the fixture lacks, so by
                // itself it would notice neither a dropped key nor an extra one. The fixed count
                // of nine catches both.
                EXPECT_EQ(got[i].size(), 9u);
                for (const auto& [key, value] : got[i].items()) {
                    if (!expected[i].contains(key)) continue;  // button captures carry no logical limits
                    EXPECT_EQ(value, expected[i][key]) << i << " " << key;
                }
            }
        }
    }
}

// The fixture names become test names, so they have to be unique and made of characters GoogleTest
// accepts there.
INSTANTIATE_TEST_SUITE_P(Captured, CapsJsonRoundTripTest, ::testing::ValuesIn(HidFixtureNames()),
                         [](const auto& info) { return info.param; });

TEST(CapsCommandTest, ReadsEveryHexFormAndTheFirstRecordedDescriptor) {
    // The unbroken run of digits is the reference. The other forms spell the same 46 bytes, so
    // their JSON must equal this one character for character.
    const CommandResult reference = RunCaps({"--json"}, kMouseHex);
    ASSERT_EQ(reference.status, 0) << reference.err;

    const std::string spaced =
        "05 01 09 02 a1 01 09 01 a1 00 05 09 19 01 29 03 15 00 25 01 95 08 75 01 81 02 05 01\n"
        "09 30 09 31 09 38 15 81 25 7f 75 08 95 03 81 06 c0 c0\n";
    const std::string prefixed =
        "# optical mouse\n"
        "0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00,  # collections\n"
        "0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x08, 0x75, 0x01,\r\n"
        "0x81, 0x02, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x38, 0x15, 0x81, 0x25, 0x7F,\n"
        "0x75, 0x08, 0x95, 0x03, 0x81, 0x06, 0xC0, 0xC0";
    std::string oneLine = spaced;
    // The final newline is kept out of the range: it ends the R: line, so that N: starts a line of
    // its own. Only the break after the first 28 bytes becomes a blank, which puts them on one
    // line with the other 18, as "R: 46" announces.
    std::replace(oneLine.begin(), oneLine.end() - 1, '\n', ' ');
    // Device 1 has a descriptor of its own, a1 01, which opens a collection and never closes it.
    // The result can match the reference only if device 0's descriptor is the one used.
    const std::string recording =
        "# a recording\n"
        "D: 0\n"
        "R: 46 " +
        oneLine +
        "N: USB Optical Mouse\n"
        "I: 3 046d c077\n"
        "D: 1\n"
        "R: 2 a1 01\n"
        "E: 000000.000000 4 00 01 00 00\n";
    // As kernel sources and datasheets print it.
    const std::string cArray =
        "static const __u8 mouse_rdesc[] = {\n"
        "\t0x05, 0x01,\t/* Usage Page (Generic Desktop) */\n"
        "\t0x09, 0x02,\t// Usage (Mouse)\n"
        "\t0xa1, 0x01, 0x09, 0x01, 0xa1, 0x00, /* Collection (Application),\n"
        "\t                                      Collection (Physical) */\n"
        "\t0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x08, 0x75, 0x01,\n"
        "\t0x81, 0x02, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x38, 0x15, 0x81, 0x25, 0x7F,\n"
        "\t0x75, 0x08, 0x95, 0x03, 0x81, 0x06, 0xC0, 0xC0,\n"
        "};\n";
    // These three bytes are the UTF-8 byte order mark, which some editors put before the text; it
    // must not be taken for descriptor data.
    const std::string withByteOrderMark = "\xEF\xBB\xBF" + spaced;
    for (const std::string& input : {spaced, prefixed, recording, cArray, withByteOrderMark}) {
        // Here "-" asks for standard input by name, while the reference run reads it by giving no
        // file at all; both ways are covered.
        const CommandResult result = RunCaps({"--json", "-"}, input);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, reference.out) << input;
    }
}

// The binary file sysfs gives for a hidraw node.
TEST(CapsCommandTest, ReadsTheBinaryDescriptorFile) {
    // Two digits make one byte: "05" becomes 0x05 and "a1" becomes 0xa1, so the 92 digits give 46
    // raw bytes, with nothing in them that is hex text.
    std::string bytes;
    for (size_t i = 0; kMouseHex[i] != 0; i += 2)
        bytes.push_back(static_cast<char>(std::stoi(std::string(kMouseHex + i, 2), nullptr, 16)));
    const test::ScratchFolder scratch;
    const std::string path = scratch.WriteBytes("report_descriptor", bytes);
    const CommandResult result = RunCaps({"--json", path});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, RunCaps({"--json"}, kMouseHex).out);
}

// The numbers follow from the descriptor. An input report has one byte for the report ID, one for
// the eight 1-bit button fields and three for the 8-bit values, which makes 5. Three buttons and
// three values make 6 data indices. Usage 0x0038 is the last value, so it sits at byte 4, after
// the ID, the buttons and two values. Its lower limit 0x81 is a signed byte, -127.
TEST(CapsCommandTest, ListingShowsSummaryAndEachCapability) {
    const CommandResult result = RunCaps({}, kMouseHex);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("Top-level collection 0 of 1: usage page 0x0001, usage 0x0002"));
    EXPECT_THAT(result.out, HasSubstr("Report byte lengths: input 5, output 0, feature 0"));
    EXPECT_THAT(result.out, HasSubstr("input: 1 button caps, 3 value caps, 6 data indices"));
    EXPECT_THAT(result.out, HasSubstr("button  page 0x0009  report 0  usages 0x0001..0x0003"));
    EXPECT_THAT(result.out, HasSubstr("value   page 0x0001  report 0  usage 0x0038  1 x 8 bit"
                                      "  logical -127..127  data 3  link 1  at byte 4 bit 0"));
}

// Help that was asked for is a success: status 0 and standard output, where the errors below give
// 2 and standard error.
TEST(CapsCommandTest, HelpGoesToStandardOutput) {
    const CommandResult result = RunCaps({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_THAT(result.out, HasSubstr("Usage: qzdev caps [--json] [--collection N] [DEVICE|FILE|-]"));
    EXPECT_EQ(result.err, "");
}

TEST(CapsCommandTest, ReadsANamedFileAndNamesItInErrors) {
    const test::ScratchFolder scratch;
    // Written as bytes, for the byte count below: no CR on any system.
    const std::string path = scratch.WriteBytes("descriptor.hex", "05 01 09 02 a1 01 c0\n05 0x");
    const CommandResult result = RunCaps({path});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "qzdev caps: " + path + ": line 2 (input byte 24): '0x' is not a whole number of hex bytes\n");
}

// One run of the command: args and input go in, and message has to appear somewhere in standard
// error, so a row may leave out the start or the end of the full text. name becomes the test's
// name.
struct ErrorCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string message;
};

// Input bytes count from 0 and lines from 1. In "05 01 0g" the 'g' is byte 7, and byte 10 after
// the three bytes of a byte order mark. A bad digit is placed by itself, a word of odd length by
// its start. The malformed descriptor is placed by descriptor byte instead: a1, the fifth byte, is
// number 4. 4097 zero pairs are one byte over the limit of 4096, and the word of 100001 zeros is
// quoted by its first 40 digits.
const ErrorCase kErrors[] = {
    {"BadHexDigit", {}, "05 01 0g", "<stdin>: line 1 (input byte 7): 'g' is not a hex digit"},
    {"BadHexDigitAfterByteOrderMark",
     {},
     "\xEF\xBB\xBF"
     "05 01 0g",
     "line 1 (input byte 10): 'g' is not a hex digit"},
    {"OddHexDigits", {}, "050", "<stdin>: line 1 (input byte 0): '050' is not a whole number"},
    {"MalformedDescriptor",
     {"-"},
     "05 01 09 02 a1 01",
     "<stdin>: descriptor byte 4: collection without end collection"},
    {"MissingCollection",
     {"--collection", "1"},
     kMouseHex,
     "<stdin>: no top-level collection 1 (the descriptor has 1)"},
    {"RecordedLengthMismatch", {}, "R: 3 05 01\n", "<stdin>: line 1: R: gives length 3 but has 2 bytes"},
    {"RecordingWithoutDescriptor", {}, "N: mouse\nI: 3 046d c077\n", "line 1: device 0 has no R: line"},
    {"LongGarbageQuotedShort",
     {},
     "05 01 " + std::string(1000000, 'x'),
     "line 1 (input byte 6): 'x' is not a hex digit"},
    {"LongOddWordQuotedShort",
     {},
     "05 01 " + std::string(100001, '0'),
     "line 1 (input byte 6): '" + std::string(40, '0') + "...' is not a whole number of hex bytes\n"},
    {"MoreBytesThanADescriptorHolds", {}, std::string(2 * 4097, '0'), "line 1 (input byte 0): more than 4096 bytes"},
    {"CommentNotClosed", {}, "05 01\n/* Usage Page", "line 2 (input byte 6): comment '/*' not closed"},
    {"ArrayNotClosed", {}, "const char d[] = { 0x05, 0x01,\n", "line 1 (input byte 17): '{' without '}'"},
    {"Directory", {"/"}, "", "qzdev caps: /: is a directory, not a file"},
    {"EndlessInput", {"/dev/zero"}, "", "/dev/zero: larger than 64 MiB, the limit for an input"},
    {"EmptyInput", {}, "# nothing\n", "no descriptor bytes"},
    {"MissingFile", {"/nonexistent/descriptor.hex"}, "", "/nonexistent/descriptor.hex: cannot open"},
    {"UnknownOption", {"--frobnicate"}, kMouseHex, "unknown option '--frobnicate'"},
    {"CollectionWithoutNumber", {"--collection"}, kMouseHex, "--collection needs a whole number from 0 to 65535\n"},
    {"CollectionNotANumber",
     {"--collection", "x1"},
     kMouseHex,
     "--collection needs a whole number from 0 to 65535, not 'x1'"},
    {"TwoFiles", {"a.hex", "b.hex"}, "", "more than one input file"},
};

class CapsCommandErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CapsCommandErrorTest, ReportsOnStandardErrorAndReturns2) {
    const ErrorCase& row = GetParam();
    const CommandResult result = RunCaps(row.args, row.input);
    EXPECT_EQ(result.status, 2);
    // An error must leave standard output empty, so that a program reading the JSON never gets a
    // part of it.
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr(row.message));
}

// The name is copied into a std::string, as the generator must return one; names have to be unique
// in the table.
INSTANTIATE_TEST_SUITE_P(Table, CapsCommandErrorTest, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qzdev
