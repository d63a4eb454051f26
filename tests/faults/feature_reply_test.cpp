// A feature GET answered with another report's ID: for every type that
// seeds its state from a feature report at open, the reply is not used — no
// stored state is seeded and no notification made — while the same reply
// with the right ID seeds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "drivers/read_only.h"
#include "drivers/signed_record.h"
#include "drivers/small_device.h"
#include "drivers/types_13_3_2.h"
#include "faults/fault_support.h"
#include "record_layout.h"

namespace qzdev::faults {
namespace {

using platform::sim::SimDeviceId;

struct SeedingType {
    int type;
    const char* model;
    uint8_t reportId;                           // the feature report it seeds from
    std::optional<std::vector<uint8_t>> reply;  // in place of the model's
};

const SeedingType kSeedingTypes[] = {
    {12, "zephal-v1.rec", 16, std::nullopt},
    {14, "type14.rec", 2, std::vector<uint8_t>{2, 0x20, 0x55, 0x44}},  // a selector position: notified
    {6, "type06.rec", 14, std::nullopt},
    {4, "type04.rec", 4, std::nullopt},
    {7, "type07.rec", 4, std::nullopt},
    {17, "korvin.rec", 2, std::nullopt},
    {11, "maros.rec", 4, std::nullopt},
    {18, "telun.rec", 4, std::nullopt},
    {13, "type13.rec", 2, std::nullopt},
    {3, "type03.rec", 4, std::nullopt},
    {2, "type02.rec", 4, std::nullopt},
};

std::string Printed(int type, const void* record) { return FormatRecord(*RecordLayoutForType(type), record); }

template <class Driver>
std::optional<std::string> StoredOf(int type, int index) {
    const auto* unit = dynamic_cast<const Driver*>(UnitAt(type, index));
    if (unit == nullptr) return "(no unit)";
    if constexpr (std::is_same_v<Driver, drivers::KorvinDevice>) {
        const drivers::KorvinState stored = unit->stored();
        return Printed(type, &stored.positions);
    } else {
        return Printed(type, unit->storedRecord().data());
    }
}

// The state a unit keeps, printed as its record; nullopt for type 14, whose
// seed shows only as the notification it makes when it starts.
std::optional<std::string> StoredState(int type, int index) {
    switch (type) {
    case 12: {
        int16_t steps[6];
        uint32_t switches;
        if (QZDEV_ZephalGetInputs(index, &steps[0], &steps[1], &steps[2], &steps[3], &steps[4], &steps[5], &switches) !=
            QZDEV_OK)
            return "(no panel)";
        const ZephalInputState state{steps[0], steps[1], steps[2], steps[3], steps[4], steps[5], switches};
        return Printed(type, &state);
    }
    case 14: return std::nullopt;
    case 6: return StoredOf<drivers::RecordDriver>(type, index);
    case 4: return StoredOf<drivers::RecordDriver>(type, index);
    case 7: return StoredOf<drivers::RecordDriver>(type, index);
    case 17: return StoredOf<drivers::KorvinDevice>(type, index);
    case 11: return StoredOf<drivers::RecordDriver>(type, index);
    case 18: return StoredOf<drivers::RecordDriver>(type, index);
    case 13: return StoredOf<drivers::RecordDriver>(type, index);
    case 3: return StoredOf<drivers::RecordDriver>(type, index);
    case 2: return StoredOf<drivers::RecordDriver>(type, index);
    default: return "(not a seeding type)";
    }
}

std::string Unseeded(int type) {
    const std::vector<uint8_t> zero(RecordSize(*RecordLayoutForType(type)), 0);
    return Printed(type, zero.data());
}

TEST_F(FaultTest, FeatureReplyWithAnotherReportIdSeedsNothingForEveryType) {
    StartLibrary();  // units arrive after the callback is set: any notification is seen
    struct Pair {
        const SeedingType* type;
        SimDeviceId right;  // index 0
        SimDeviceId wrong;  // index 1
    };
    std::vector<Pair> pairs;
    int port = 1;
    for (const SeedingType& t : kSeedingTypes) {
        auto model = LoadModel(t.model, "usb-seed-" + std::to_string(port++));
        if (t.reply) model.featureReplies[t.reportId] = *t.reply;
        ASSERT_EQ(model.featureReplies.count(t.reportId), 1u) << t.model;
        auto wrong = model;
        wrong.physicalPath = "usb-seed-" + std::to_string(port++);
        wrong.featureReplies[t.reportId][0] = static_cast<uint8_t>(t.reportId + 1);
        const SimDeviceId right = bus().addDevice(model);
        pairs.push_back({&t, right, bus().addDevice(wrong)});
    }
    ASSERT_EQ(HandleEvents(), static_cast<int>(2 * std::size(kSeedingTypes)));

    for (const Pair& p : pairs) {
        const int type = p.type->type;
        SCOPED_TRACE("type " + std::to_string(type));
        for (SimDeviceId device : {p.right, p.wrong}) {
            const std::vector<uint8_t> asked = bus().featureGetsAsked(device);
            EXPECT_EQ(std::count(asked.begin(), asked.end(), p.type->reportId), 1);
        }
        if (const auto stored = StoredState(type, 0)) {
            EXPECT_NE(*stored, Unseeded(type)) << "the right reply seeds";
        } else {
            EXPECT_TRUE(Log().WaitFor(type, 0, 1)) << "the right reply is notified";
        }
        if (const auto stored = StoredState(type, 1)) {
            EXPECT_EQ(*stored, Unseeded(type));
        }
    }

    // One input report to each unit of a wrong reply: its record is the
    // first and only one that unit ever gave (a notification of its seed
    // would come before the report, when its read thread starts).
    for (const Pair& p : pairs) ASSERT_TRUE(bus().queueInput(p.wrong, FirstRecordedReport(p.type->model)));
    for (const Pair& p : pairs) {
        const int type = p.type->type;
        SCOPED_TRACE("type " + std::to_string(type));
        // Parsed means dispatched: the callback has returned for it.
        EXPECT_TRUE(Eventually([&] { return UnitAt(type, 1)->reportsParsed() >= 1; }));
        EXPECT_EQ(Log().CountOf(type, 1), 1u);
        EXPECT_EQ(Log().CountOf(type, 0), type == 14 ? 1u : 0u);
    }
}

}  // namespace
}  // namespace qzdev::faults
