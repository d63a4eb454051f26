// Every driver's decoders on arbitrary reports of every length. Byte 0 of
// the input picks the decoder (its index in Decoders(), taken modulo their
// number; 0xFF runs them all) and the rest is the report. The first decoders
// are the input decoders of the device types' descriptions, in type-code
// order ("type N input"); kOtherDecoders follow. Each decoder runs on every
// short prefix of the report, 0 bytes included, and on the whole of it, each
// an exactly sized heap copy, so that a read one byte too far is reported.
// Where a decoder has a fixed layout the result is also checked against its
// contract: a short report decodes as if its missing bytes were 0, and bytes
// past the layout are ignored.
//
// A new device type brings its input decoder with its description; another
// decoder is one row at the end of kOtherDecoders (the seeds under
// corpus/decoders/ name their decoder).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "drivers/report_bytes.h"
#include "fuzz_input.h"
#include "product_table.h"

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
    const qzdev::ProductRow* type = nullptr;  // set: the type's input decoder
};

constexpr Decoder kOtherDecoders[] = {
    {"zephal initial state", kZephalLayoutLength, Decoded<DecodeZephalInitialState>},
    {"type 14 report", kType14LayoutLength,
     [](Report r) {
         const Type14Decoded decoded = DecodeType14Report(r, kType14Previous);
         Result out = BytesOf(decoded.state);
         out.push_back(decoded.selectorShown);
         return out;
     }},
    {"korvin seed", kKorvinLayoutLength,
     [](Report r) {
         const KorvinInputState before = DecodeKorvinSwitchByte(0x10);  // middle position 1
         return BytesOf(SeedKorvinPositions(before, ByteAt(r, 1)));
     }},
    {"korvin initial line", kKorvinLayoutLength,
     [](Report r) { return BytesOf(KorvinInitialStateLine(ByteAt(r, 1))); }},
    {"raw report line", 0,
     [](Report r) {
         // Asked for more bytes than the report has, and for fewer.
         Result out = BytesOf(RawReportLine("QZ-TELUN", r, r.size() + 1));
         const Result fewer = BytesOf(RawReportLine("QZ-TELUN", r, r.size() / 2));
         out.insert(out.end(), fewer.begin(), fewer.end());
         return out;
     }},
    {"drave trace", kDraveLayoutLength, [](Report r) { return BytesOf(DraveInputTrace(r, r.size())); }},
    {"type 6 initial state", kType06InitialState.length, Decoded<DecodeType06InitialState>},
    {"type 4 initial state", kType04InitialState.length, Decoded<DecodeType04InitialState>},
    {"type 7 initial state", kType07InitialState.length, Decoded<Type07InitialStateByte>},
};

std::vector<Decoder> MakeDecoders() {
    static std::vector<std::string> names;
    std::vector<Decoder> decoders;
    for (int code = qzdev::kMinTypeCode; code <= qzdev::kMaxTypeCode; ++code)
        if (qzdev::ProductRowForType(code) != nullptr) names.push_back("type " + std::to_string(code) + " input");
    size_t name = 0;
    for (int code = qzdev::kMinTypeCode; code <= qzdev::kMaxTypeCode; ++code) {
        const qzdev::ProductRow* row = qzdev::ProductRowForType(code);
        if (row == nullptr) continue;
        decoders.push_back({names[name++].c_str(), row->device->traits.inputLayoutLength, nullptr, row});
    }
    decoders.insert(decoders.end(), std::begin(kOtherDecoders), std::end(kOtherDecoders));
    return decoders;
}

const std::vector<Decoder>& Decoders() {
    static const std::vector<Decoder> decoders = MakeDecoders();
    return decoders;
}

Result Decode(const Decoder& decoder, Report report) {
    if (decoder.type == nullptr) return decoder.decode(report);
    const qzdev::drivers::DeviceDescription& device = *decoder.type->device;
    Result record(qzdev::RecordSize(device.record));
    device.decodeInput(report, record.data());
    return record;
}

constexpr uint8_t kRunAll = 0xFF;

// Each prefix up to twice the longest layout, then the whole report.
constexpr size_t kLongestPrefix = 16;

// The report the decoder's contract says `report` stands for: its first
// layoutLength bytes, zero-padded to that length.
ExactBuffer Canonical(Report report, size_t layoutLength) {
    std::vector<uint8_t> bytes(layoutLength, 0);
    std::copy_n(report.begin(), std::min(report.size(), layoutLength), bytes.begin());
    return ExactBuffer(bytes);
}

void Run(const Decoder& decoder, Report report) {
    const ExactBuffer exact(report);
    const Result result = Decode(decoder, exact.span());
    if (decoder.layoutLength == 0) return;
    const ExactBuffer canonical = Canonical(report, decoder.layoutLength);
    if (Decode(decoder, canonical.span()) != result) qzdev::fuzz::ContractBroken();
}

void RunEveryLength(const Decoder& decoder, Report report) {
    // A layout this long would need longer prefixes.
    if (2 * decoder.layoutLength > kLongestPrefix) std::abort();
    const size_t prefixes = std::min(report.size(), kLongestPrefix);
    for (size_t length = 0; length <= prefixes; ++length) Run(decoder, report.first(length));
    if (report.size() > prefixes) Run(decoder, report);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<Decoder>& decoders = Decoders();
    const Report report(data + 1, size - 1);
    if (data[0] == kRunAll) {
        for (const Decoder& decoder : decoders) RunEveryLength(decoder, report);
    } else {
        RunEveryLength(decoders[data[0] % decoders.size()], report);
    }
    return 0;
}
