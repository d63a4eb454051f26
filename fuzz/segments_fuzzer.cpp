// Arbitrary text for the seven-segment encoder, as an exactly sized,
// zero-terminated heap copy, into exactly sized outputs of every display
// width up to 8. Besides staying inside both buffers, the encoding must be
// left-aligned and cut off on the right: a narrower output is a prefix of
// a wider one.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "drivers/zephal_segments.h"
#include "fuzz_input.h"

namespace {

constexpr size_t kWidestOutput = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const qzdev::fuzz::ExactText text({data, size});
    std::array<uint8_t, kWidestOutput> widest{};
    qzdev::drivers::EncodeSegments(text.c_str(), widest.data(), widest.size());

    for (size_t n = 0; n <= kWidestOutput; ++n) {
        const std::unique_ptr<uint8_t[]> out(new uint8_t[n]);
        std::memset(out.get(), 0xA5, n);  // every position must be written
        qzdev::drivers::EncodeSegments(text.c_str(), out.get(), n);
        if (std::memcmp(out.get(), widest.data(), n) != 0) qzdev::fuzz::ContractBroken();

        std::memset(out.get(), 0xA5, n);
        qzdev::drivers::EncodeSegments(nullptr, out.get(), n);
        for (size_t i = 0; i < n; ++i) {
            if (out[i] != 0) qzdev::fuzz::ContractBroken();
        }
    }
    qzdev::drivers::EncodeSegments(text.c_str(), nullptr, 0);
    return 0;
}
