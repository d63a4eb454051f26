// The test program's verdicts: one "PASS:" or "FAIL:" line per check on
// standard output (the VM's serial console), and a closing summary line
// "NAME: N passed, N failed" that the host side reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace qzdev::vmtest {

class Checks {
public:
    // `name` heads the summary line.
    explicit Checks(std::string name = "vm_kernel_hid") : name_(std::move(name)) {}

    // Records one check; `detail` is printed on failure. Returns `ok`.
    bool check(bool ok, const std::string& name, const std::string& detail = {}) {
        if (ok) {
            ++passed_;
            std::printf("PASS: %s\n", name.c_str());
        } else {
            ++failed_;
            std::printf("FAIL: %s%s%s\n", name.c_str(), detail.empty() ? "" : ": ", detail.c_str());
        }
        std::fflush(stdout);
        return ok;
    }
    void note(const std::string& text) {
        std::printf("INFO: %s\n", text.c_str());
        std::fflush(stdout);
    }
    void summary() const {
        std::printf("%s: %d passed, %d failed\n", name_.c_str(), passed_, failed_);
        std::fflush(stdout);
    }
    int failed() const { return failed_; }

private:
    std::string name_;
    int passed_ = 0;
    int failed_ = 0;
};

inline std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char byte[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(byte, sizeof byte, i == 0 ? "%02x" : " %02x", bytes[i]);
        text += byte;
    }
    return text;
}

}  // namespace qzdev::vmtest
