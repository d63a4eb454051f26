#include "drivers/record_driver.h"

namespace qzdev::drivers {

RecordDriver::RecordDriver(const DeviceDescription& device, std::string_view devicePath)
    : Unit(device.traits, devicePath), device_(device) {}

void RecordDriver::ReadAtOpen() {
    const OpenRead& read = device_.openRead;
    if (read.reportId != 0) {
        const size_t length = read.length != 0 ? read.length : FeatureReportLength();
        const std::vector<uint8_t> reply = ReadFeature(read.reportId, length);
        if (device_.seed != nullptr && !reply.empty())
            stored_.Update([&](StoredRecord& record) { device_.seed(reply, record.data()); });
    }
    // A failed read leaves the serial number empty.
    if (device_.serialNumber) ReadSerialNumber();
}

void RecordDriver::ParseReport(Report report, size_t length) {
    if (device_.traceLine != nullptr) WriteTraceLine([&] { return device_.traceLine(report, length); });
    StoredRecord record{};
    device_.decodeInput(report, record.data());
    stored_.Set(record);
    DispatchRecord(record.data());
}

size_t RecordDriver::FeatureReportLength() const { return hid() != nullptr ? hid()->caps.featureReportByteLength : 0; }

UnitPtr OpenedIfHid(UnitPtr unit, platform::HidBus& bus) {
    if (unit->family() == UnitFamily::Hid) unit->Open(bus);
    return unit;
}

UnitPtr MakeDriver(const DeviceDescription& device, platform::HidBus& bus, std::string_view devicePath) {
    if (device.makeUnit != nullptr) return device.makeUnit(bus, devicePath);
    // RecordDriver keeps a type's last record in a fixed room; the product
    // table's test holds every type it runs to that room. (Checked here, not
    // at compile time: whether a factory is null is no constant expression
    // when null-pointer checks are kept, as the undefined-behaviour
    // sanitizer's build keeps them.)
    if (RecordSize(device.record) > kMaxStoredRecord) return nullptr;
    return OpenedIfHid(UnitPtr(new RecordDriver(device, devicePath)), bus);
}

}  // namespace qzdev::drivers
