// Helpers shared by the fuzz targets: exactly sized heap copies of the
// input, so that AddressSanitizer reports a read one byte past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace qzdev::fuzz {

// A heap copy of `bytes` with no slack after its last byte.
class ExactBuffer {
public:
    explicit ExactBuffer(std::span<const uint8_t> bytes) : size_(bytes.size()), bytes_(new uint8_t[bytes.size()]) {
        if (size_ != 0) std::memcpy(bytes_.get(), bytes.data(), size_);
    }
    std::span<const uint8_t> span() const { return {bytes_.get(), size_}; }

private:
    size_t size_;
    std::unique_ptr<uint8_t[]> bytes_;
};

// A heap copy of `bytes` followed by one zero byte, and nothing after it.
class ExactText {
public:
    explicit ExactText(std::span<const uint8_t> bytes) : text_(new char[bytes.size() + 1]) {
        if (!bytes.empty()) std::memcpy(text_.get(), bytes.data(), bytes.size());
        text_[bytes.size()] = '\0';
    }
    const char* c_str() const { return text_.get(); }

private:
    std::unique_ptr<char[]> text_;
};

// Stops the run: an oracle found a result that breaks the function's contract.
[[noreturn]] inline void ContractBroken() { __builtin_trap(); }

}  // namespace qzdev::fuzz
