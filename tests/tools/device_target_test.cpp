// The descriptor a recording carries: the device's own, or one made from the
// capabilities where the system gives none, or why there is neither.
#include <gtest/gtest.h>

#include "descriptor/hid_fixtures.h"
#include "descriptor/rebuilt_descriptor.h"
#include "device_target.h"

namespace qzdev {
namespace {

// A handle that gives a descriptor or not, and the capabilities of one.
class DescriptorHandle final : public platform::HidHandle {
public:
    DescriptorHandle(std::vector<uint8_t> descriptor, bool givesDescriptor)
        : descriptor_(std::move(descriptor)), givesDescriptor_(givesDescriptor) {}

    // The calls that just fail or return an empty value are there because the interface demands
    // them; the cases below rest on capabilities() and reportDescriptor().
    bool attributes(platform::DeviceAttributes&) override { return false; }
    // Works from the stored descriptor even when reportDescriptor() refuses it, which imitates a
    // system that gives capabilities but no descriptor.
    bool capabilities(HidCapabilityRecord& out, std::string& problem) override {
        ParsedDescriptor parsed;
        DescriptorError error;
        if (!ParseReportDescriptor(descriptor_, parsed, error) || !CapabilityRecordOf(parsed, out)) {
            problem = "no capabilities";
            return false;
        }
        // Brings the record to the form Windows reports, so that a rebuild starts from no more
        // than Windows would tell.
        out = descriptor::AsWindowsReportsIt(out);
        return true;
    }
    bool reportDescriptor(std::vector<uint8_t>& out) override {
        // On refusal out stays as the caller passed it.
        if (givesDescriptor_) out = descriptor_;
        return givesDescriptor_;
    }
    bool serialNumber(std::string&) override { return false; }
    platform::ReadResult readInput(std::span<uint8_t>, platform::WakeEvent&) override { return {}; }
    bool getFeature(std::span<uint8_t>) override { return false; }
    bool setFeature(std::span<const uint8_t>) override { return false; }
    bool writeOutput(std::span<const uint8_t>) override { return false; }
    uint32_t lastError() const override { return 0; }

private:
    std::vector<uint8_t> descriptor_;
    bool givesDescriptor_;
};

TEST(RecordableDescriptor, TheDevicesOwnElseOneMadeOfItsCapabilitiesElseWhy) {
    // A panel's vendor collection, and a keyboard's array of keys.
    const std::vector<uint8_t> panel = testing::HexToBytes("0600ff0901a101850115002600ff7508950709018102c0");
    // The input item here is 81 00, with the variable bit clear, which makes the field an array;
    // the panel's 81 02 sets that bit. This is why the panel can be rebuilt and the keyboard
    // cannot.
    const std::vector<uint8_t> keys = testing::HexToBytes("05010906a10105071900296515002565750895068100c0");
    struct Case {
        const char* what;
        std::vector<uint8_t> descriptor;
        bool givesDescriptor;
        bool found;
        bool rebuilt;
        std::string problem;
    };
    const Case cases[] = {
        {"own", panel, true, true, false, ""},
        {"made", panel, false, true, true, ""},
        {"none", keys, false, false, false,
         "the system gives no report descriptor, and the capabilities cannot be laid out as a descriptor: it has "
         "an array, whose size Windows does not report"},
    };
    for (const Case& c : cases) {
        DescriptorHandle handle(c.descriptor, c.givesDescriptor);
        std::vector<uint8_t> bytes;
        bool rebuilt = false;
        std::string problem;
        EXPECT_EQ(tool::RecordableDescriptor(handle, bytes, rebuilt, problem), c.found) << c.what;
        EXPECT_EQ(rebuilt, c.rebuilt) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
        // A descriptor made from capabilities may differ in its bytes from the device's own, so
        // bytes are compared just where the handle gave them.
        if (c.givesDescriptor) {
            EXPECT_EQ(bytes, c.descriptor) << c.what;
        }
        if (c.rebuilt) {
            HidCapabilityRecord want, got;
            std::string unused;
            handle.capabilities(want, unused);
            // The rebuilt bytes go through a second handle, and its capabilities are compared with
            // those of the first: the rebuild has to mean the same, not look the same.
            EXPECT_TRUE(DescriptorHandle(bytes, true).capabilities(got, unused));
            EXPECT_TRUE(descriptor::SameAsWindowsReports(got, want)) << c.what;
        }
    }
}

}  // namespace
}  // namespace qzdev
