// Lengths of zero: an empty report descriptor, descriptors whose input
// report is 0 bytes long (none declared, or fields of no bits), and input
// reports that carry nothing but their ID byte. Every unit is placed and
// answers; a unit that reads decodes every report exactly as a unit with its
// model's descriptor does (the sanitizer builds check that nothing reads past
// a buffer); a unit that cannot read stays quiet; output still goes out.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "faults/fault_support.h"
#include "platform/sim/sim_paths.h"
#include "support/descriptors.h"
#include "unit_listing.h"

namespace qzdev::faults {
namespace {

using platform::sim::SimDeviceId;
using platform::sim::SimReceivedReport;

enum class Descriptor {
    Model,           // the model's own: the control each variant is compared with
    Empty,           // 0 bytes
    NoInputReport,   // only the model's feature reports: input report length 0
    ZeroCountInput,  // an input report of Report Count 0
    ZeroSizeInput,   // an input report of Report Size 0
};

const char* NameOf(Descriptor d) {
    switch (d) {
    case Descriptor::Model: return "model descriptor";
    case Descriptor::Empty: return "empty descriptor";
    case Descriptor::NoInputReport: return "no input report";
    case Descriptor::ZeroCountInput: return "input report of Report Count 0";
    case Descriptor::ZeroSizeInput: return "input report of Report Size 0";
    }
    return "?";
}

// A vendor collection with report ID 1 as input (`count` fields of `size`
// bits, or none when `count` is negative) and feature report `featureId` of
// `featureBytes` bytes after its ID.
std::vector<uint8_t> Vendor(int size, int count, uint8_t featureId, uint8_t featureBytes) {
    std::vector<uint8_t> d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00};
    if (count >= 0)
        test::AppendBytes(d, {0x75, static_cast<uint8_t>(size), 0x85, 0x01, 0x95, static_cast<uint8_t>(count), 0x09,
                              0x01, 0x81, 0x02});
    test::AppendBytes(d, {0x75, 0x08, 0x85, featureId, 0x95, featureBytes, 0x09, 0x02, 0xB1, 0x02, 0xC0});
    return d;
}

struct TypeUnderTest {
    int type;
    const char* model;
    uint8_t featureId;                 // the feature report it reads at open ...
    uint8_t featureBytes;              // ... and its bytes after the ID
    std::vector<Descriptor> variants;  // as many as the type has slots, at most
};

const std::vector<Descriptor> kEveryVariant = {Descriptor::Model, Descriptor::Empty, Descriptor::NoInputReport,
                                               Descriptor::ZeroCountInput, Descriptor::ZeroSizeInput};
const std::vector<Descriptor> kFourVariants = {Descriptor::Model, Descriptor::Empty, Descriptor::NoInputReport,
                                               Descriptor::ZeroCountInput};

const TypeUnderTest kTypes[] = {
    {12, "zephal-v1.rec", 16, 7, kFourVariants},  // 4 slots
    {9, "type09.rec", 1, 1, kFourVariants},       // 4 slots; reads nothing at open, pauses after each report
    {18, "telun.rec", 4, 5, kEveryVariant},       // small-device family
    {11, "maros.rec", 4, 4, kEveryVariant},       // asks for as many feature bytes as its descriptor says
};

std::vector<uint8_t> DescriptorFor(const TypeUnderTest& t, Descriptor d, const std::vector<uint8_t>& model) {
    switch (d) {
    case Descriptor::Model: return model;
    case Descriptor::Empty: return {};
    case Descriptor::NoInputReport: return Vendor(8, -1, t.featureId, t.featureBytes);
    case Descriptor::ZeroCountInput: return Vendor(8, 0, t.featureId, t.featureBytes);
    case Descriptor::ZeroSizeInput: return Vendor(0, 4, t.featureId, t.featureBytes);
    }
    return {};
}

struct Placed {
    const TypeUnderTest* type;
    Descriptor descriptor;
    int index;
    SimDeviceId device;
};

class ZeroLengthTest : public FaultTest {
protected:
    static std::vector<std::string> RecordsOf(int type, int index) {
        std::vector<std::string> records;
        for (const Delivered& d : Log().Entries())
            if (d.type == type && d.index == index) records.push_back(d.record);
        return records;
    }
};

TEST_F(ZeroLengthTest, EmptyDescriptorsAndReportsAreHandledWithinTheirBuffers) {
    std::vector<Placed> placed;
    int port = 1;
    for (const TypeUnderTest& t : kTypes) {
        const auto model = LoadModel(t.model);
        int index = 0;
        for (Descriptor d : t.variants) {
            auto variant = model;
            variant.physicalPath = "usb-zero-" + std::to_string(port++);
            variant.descriptor = DescriptorFor(t, d, model.descriptor);
            placed.push_back({&t, d, index++, bus().addDevice(variant)});
        }
    }
    diagnostics().Expect("the report descriptor has no top-level collection");
    StartLibrary();

    // Every device became a unit, in its slot, that answers for itself.
    for (const Placed& p : placed) {
        SCOPED_TRACE(std::to_string(p.type->type) + ", " + NameOf(p.descriptor));
        DeviceInfo info;
        std::memset(&info, 0, sizeof info);
        info.size = QZDEV_DEVICE_INFO_SIZE;
        ASSERT_EQ(QZDEV_GetDeviceInfo(p.type->type, p.index, &info), QZDEV_OK);
        EXPECT_EQ(platform::sim::PathKey(bus().pathOf(p.device)), info.devicePath);
        const auto summary = FindUnitSummary(info.devicePath);
        ASSERT_TRUE(summary.has_value());
        EXPECT_TRUE(summary->connected);
        // An empty descriptor leaves nothing to identify the device by: no
        // input buffer, no reads. Every other one is read, into a buffer as
        // long as the driver's record needs, even when it declares 0 bytes.
        EXPECT_EQ(summary->readsInput, p.descriptor != Descriptor::Empty);
        // The small device that asks for as many bytes as its feature report
        // has asks nothing of a descriptor without one.
        if (p.type->type == 11 && p.descriptor == Descriptor::Empty) {
            EXPECT_TRUE(bus().featureGetsAsked(p.device).empty());
        }
    }

    // The shortest reports there are, one that fills the record and one far
    // longer than any buffer. An empty one is no report: on hidraw an empty
    // read means the device is gone, so the bus does not send it.
    const std::vector<std::vector<uint8_t>> reports = {
        {1}, {1, 0x81}, {1, 0x81, 0x7F, 0xC3, 0x3C, 0xFF, 0x01, 0x80}, std::vector<uint8_t>(4096, 0xFF)};
    EXPECT_FALSE(bus().queueInput(placed.front().device, {}));
    bool everyReportArrived = true;
    {
        QuietStdout quiet;  // the small devices print every report
        for (const auto& report : reports) {
            for (const Placed& p : placed) bus().queueInput(p.device, report);
            // Wait on the controls; the units that read must have caught up once the last one is in.
            for (const Placed& p : placed)
                if (p.descriptor == Descriptor::Model)
                    everyReportArrived &=
                        Log().WaitFor(p.type->type, p.index, static_cast<size_t>(&report - &reports[0]) + 1);
        }
        for (const Placed& p : placed) {
            const auto summary = FindUnitSummary(bus().pathOf(p.device));
            if (summary && summary->readsInput)
                everyReportArrived &= Eventually(
                    [&] { return FindUnitSummary(bus().pathOf(p.device))->reportsParsed >= reports.size(); });
        }
    }
    ASSERT_TRUE(everyReportArrived);

    for (const Placed& p : placed) {
        SCOPED_TRACE(std::to_string(p.type->type) + ", " + NameOf(p.descriptor));
        const std::vector<std::string> control = RecordsOf(p.type->type, 0);
        ASSERT_EQ(control.size(), reports.size());
        const auto summary = FindUnitSummary(bus().pathOf(p.device));
        ASSERT_TRUE(summary.has_value());
        if (summary->readsInput) EXPECT_EQ(RecordsOf(p.type->type, p.index), control);
        else EXPECT_TRUE(RecordsOf(p.type->type, p.index).empty());
    }

    // Output still goes out to every panel, whatever its descriptor said.
    for (const Placed& p : placed) {
        if (p.type->type != QZDEV_ZEPHAL_TYPE) continue;
        SCOPED_TRACE(NameOf(p.descriptor));
        ASSERT_EQ(QZDEV_ZephalSetAltText(p.index, "0"), QZDEV_OK);
        EXPECT_FALSE(WaitReceived(p.device, 1).empty());
    }
}

}  // namespace
}  // namespace qzdev::faults
