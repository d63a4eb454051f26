// Every driver's decoder on arbitrary reports of every length. Byte 0 of the
// input picks the decoder (its index in kDecoders, taken modulo the table's
// size; 0xFF runs them all) and the rest is the report. Each decoder runs on
// every short prefix of the report, 0 bytes included, and on the whole of
// it, each an exactly sized heap copy, so that a read one byte too far is
// reported. Where a decoder has a fixed layout the
// result is also checked against its contract: a short report decodes as
// if its missing bytes were 0, and bytes past the layout are ignored.
//
// A new decoder is one row at the end of kDecoders (the seeds under
// corpus/decoders/ name their decoder by its row).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "drivers/byte_record_decode.h"
#include "drivers/drave_decode.h"
#include "drivers/read_only_decode.h"
#include "drivers/report_bytes.h"
#include "drivers/signed_value_decode.h"
#include "drivers/small_device_decode.h"
#include "drivers/types_13_3_2_decode.h"
#include "drivers/zephal_input.h"
#include "fuzz_input.h"

namespace {

using namespace qzdev::drivers;
using qzdev::fuzz::ExactBuffer;
using Report = std::span<const uint8_t>;
using Result = std::vector<uint8_t>;  // the decoded record's bytes, to compare

template <class Record>
Result BytesOf(const Record& record) {
    static_assert(std::is_trivially_copyable_v<Record>);
    static_assert(std::has_unique_object_representations_v<Record>, "padding would not compare");
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    return Result(bytes, bytes + sizeof record);
}

Result BytesOf(const std::string& text) { return Result(text.begin(), text.end()); }

// A decoder of the plain shape Record(span).
template <auto kDecode>
Result Decoded(Report report) {
    return BytesOf(kDecode(report));
}

constexpr Type14InputState kType14Previous = [] {
    Type14InputState state{};
    state.selector = 3;
    return state;
}();

struct Decoder {
    const char* name;
    // Bytes the decoder reads, report ID included; 0 when it shows the
    // whole report (no padding contract to check).
    size_t layoutLength;
    Result (*decode)(Report report);
};

constexpr Decoder kDecoders[] = {
    {"zephal input", kZephalLayoutLength, Decoded<DecodeZephalInput>},
    {"zephal initial state", kZephalLayoutLength, Decoded<DecodeZephalInitialState>},
    {"type 9 input", kType09LayoutLength, Decoded<DecodeType09Input>},
    {"type 14 report", kType14LayoutLength,
     [](Report r) {
         const Type14Decoded decoded = DecodeType14Report(r, kType14Previous);
         Result out = BytesOf(decoded.state);
         out.push_back(decoded.selectorShown);
         return out;
     }},
    {"korvin input", kKorvinLayoutLength, Decoded<DecodeKorvinInput>},
    {"korvin seed", kKorvinLayoutLength,
     [](Report r) {
         const KorvinInputState before = DecodeKorvinSwitchByte(0x10);  // middle position 1
         return BytesOf(SeedKorvinPositions(before, ByteAt(r, 1)));
     }},
    {"korvin initial line", kKorvinLayoutLength,
     [](Report r) { return BytesOf(KorvinInitialStateLine(ByteAt(r, 1))); }},
    {"maros input", kMarosLayoutLength, Decoded<DecodeMarosInput>},
    {"telun input", kTelunLayoutLength, Decoded<DecodeTelunInput>},
    {"raw report line", 0,
     [](Report r) {
         // Asked for more bytes than the report has, and for fewer.
         Result out = BytesOf(RawReportLine("QZ-TELUN", r, r.size() + 1));
         const Result fewer = BytesOf(RawReportLine("QZ-TELUN", r, r.size() / 2));
         out.insert(out.end(), fewer.begin(), fewer.end());
         return out;
     }},
    {"type 13 input", kType13LayoutLength, Decoded<DecodeType13Input>},
    {"type 3 input", kStateByteLayoutLength, Decoded<DecodeType03Input>},
    {"type 2 input", kStateByteLayoutLength, Decoded<DecodeType02Input>},
    {"type 5 input", kType05Layout.reportLength(), Decoded<DecodeType05Input>},
    {"type 8 input", kType05Layout.reportLength(), Decoded<DecodeType08Input>},
    {"type 10 input", kType10Layout.reportLength(), Decoded<DecodeType10Input>},
    {"drave input", kDraveLayoutLength, Decoded<DecodeDraveInput>},
    {"drave trace", kDraveLayoutLength, Decoded<DraveInputTrace>},
    {"type 6 input", kType06Layout.reportLength(), Decoded<DecodeType06Input>},
    {"type 4 input", kType04Layout.reportLength(), Decoded<DecodeType04Input>},
    {"type 7 input", kType07Layout.reportLength(), Decoded<DecodeType07Input>},
    {"type 1 input", kType01Layout.reportLength(), Decoded<DecodeType01Input>},
    {"type 6 initial state", kType06InitialState.length, Decoded<DecodeType06InitialState>},
    {"type 4 initial state", kType04InitialState.length, Decoded<DecodeType04InitialState>},
    {"type 7 initial state", kType07InitialState.length, Decoded<Type07InitialStateByte>},
};
constexpr size_t kDecoderCount = std::size(kDecoders);
constexpr uint8_t kRunAll = 0xFF;
static_assert(kDecoderCount < kRunAll);

// Each prefix up to twice the longest layout, then the whole report.
constexpr size_t kLongestPrefix = 16;
static_assert(std::all_of(std::begin(kDecoders), std::end(kDecoders),
                          [](const Decoder& d) { return 2 * d.layoutLength <= kLongestPrefix; }),
              "a layout this long needs longer prefixes");

// The report the decoder's contract says `report` stands for: its first
// layoutLength bytes, zero-padded to that length.
ExactBuffer Canonical(Report report, size_t layoutLength) {
    std::vector<uint8_t> bytes(layoutLength, 0);
    std::copy_n(report.begin(), std::min(report.size(), layoutLength), bytes.begin());
    return ExactBuffer(bytes);
}

void Run(const Decoder& decoder, Report report) {
    const ExactBuffer exact(report);
    const Result result = decoder.decode(exact.span());
    if (decoder.layoutLength == 0) return;
    const ExactBuffer canonical = Canonical(report, decoder.layoutLength);
    if (decoder.decode(canonical.span()) != result) qzdev::fuzz::ContractBroken();
}

void RunEveryLength(const Decoder& decoder, Report report) {
    const size_t prefixes = std::min(report.size(), kLongestPrefix);
    for (size_t length = 0; length <= prefixes; ++length) Run(decoder, report.first(length));
    if (report.size() > prefixes) Run(decoder, report);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Report report(data + 1, size - 1);
    if (data[0] == kRunAll) {
        for (const Decoder& decoder : kDecoders) RunEveryLength(decoder, report);
    } else {
        RunEveryLength(kDecoders[data[0] % kDecoderCount], report);
    }
    return 0;
}
