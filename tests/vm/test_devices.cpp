/*
 * Turns a directory of recordings into test devices, each holding its recording, its product row,
 * its slot index and a uhid device. Files are taken in name order, and a device's index is the
 * number of kept devices of the same row before it, so that order decides which unit gets which
 * slot. Unreadable files and unknown products are reported as errors and skipped; faults that are
 * not played and devices beyond the slots are only noted. The simulated model and the expected
 * path take phys from the uhid device, so both need it to be set.
 */
#include "test_devices.h"

#include <dirent.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "platform/linux/device_path.h"
#include "vendor_id.h"

namespace qzdev::vmtest {

namespace {

// The kernel keeps phys and uniq in 64-byte fields.
constexpr size_t kMaxKernelString = 63;

std::vector<std::string> RecordingFiles(const std::string& dir) {
    std::vector<std::string> names;
    // A directory that cannot be opened gives an empty list, which LoadTestDevices reports just
    // like one without recordings.
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            // The length test leaves out a file named just ".rec".
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".rec") == 0) names.push_back(name);
        }
        closedir(d);
    }
    // readdir promises no order; sorting keeps the slot indexes the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

const ProductRow* RowOf(uint16_t vendor, uint16_t product) {
    if (vendor != MakerVendorId()) return nullptr;
    for (const ProductRow& row : kProductTable)
        if (row.productId == product) return &row;
    return nullptr;
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

std::vector<std::vector<uint8_t>> TestDevice::playedReports() const {
    std::vector<std::vector<uint8_t>> reports;
    for (const auto& report : recorded.reports) {
        if (reports.size() == kMaxPlayedReports) break;
        reports.push_back(report.bytes);
    }
    return reports;
}

platform::sim::SimDeviceModel TestDevice::simModel(uint16_t version) const {
    platform::sim::SimDeviceModel model = recorded.model;
    // Taken from the uhid device and not from the recording, because loading may have shortened it
    // or added a number; both runs then describe the same port.
    model.physicalPath = uhid->params().phys;
    model.versionNumber = version;
    // An empty serial becomes no serial at all, the reverse of the value_or("") in
    // LoadTestDevices.
    model.serialNumber = serial.empty() ? std::nullopt : std::optional<std::string>(serial);
    // Recorded faults are cleared, as the uhid device does not play them either.
    model.faults = {};
    model.path.clear();
    return model;
}

std::string ExpectedPath(const UhidDeviceParams& params, const std::string& serial) {
    return Upper(
        platform::linux_hid::BuildDevicePath({params.bus, params.vendor, params.product, params.phys, serial, {}}));
}

std::string TestDevice::expectedPath() const { return ExpectedPath(uhid->params(), serial); }

std::vector<TestDevice> LoadTestDevices(const std::string& dir, std::vector<std::string>& errors,
                                        std::vector<std::string>& notes) {
    std::vector<TestDevice> devices;
    std::set<std::tuple<uint16_t, uint16_t, std::string, std::string>> identities;
    const std::vector<std::string> files = RecordingFiles(dir);
    if (files.empty()) errors.push_back("no *.rec model recordings in " + dir);
    for (const std::string& file : files) {
        std::vector<platform::sim::RecordedDevice> recorded;
        platform::sim::RecordingError error;
        if (!platform::sim::ReadRecordingFile(dir + "/" + file, recorded, error)) {
            errors.push_back(error.message());
            continue;
        }
        for (size_t d = 0; d < recorded.size(); ++d) {
            TestDevice device;
            // A file with one device lends it its name; with several they become "a.rec#0",
            // "a.rec#1" and so on.
            device.label = recorded.size() == 1 ? file : file + "#" + std::to_string(d);
            device.recorded = std::move(recorded[d]);
            const platform::sim::SimDeviceModel& model = device.recorded.model;
            device.row = RowOf(model.vendorId, model.productId);
            if (device.row == nullptr) {
                char ids[32];
                std::snprintf(ids, sizeof ids, "%04x:%04x", model.vendorId, model.productId);
                errors.push_back(device.label + ": " + ids + " is no device type of the maker");
                continue;
            }
            const auto& f = model.faults;
            if (f.openFails || f.descriptorUnreadable || f.descriptorWithheld || f.featureGetFails || f.sendFailures ||
                f.readsFail || f.detailFails)
                notes.push_back(device.label + ": its simulated faults are not played through uhid");
            // Cut to what the kernel can hold, so that the serial expected later is the one it
            // reports.
            device.serial = model.serialNumber.value_or("").substr(0, kMaxKernelString);

            UhidDeviceParams params;
            params.name = model.name;
            params.phys = model.physicalPath.substr(0, kMaxKernelString);
            params.bus = model.busType;
            params.vendor = model.vendorId;
            params.product = model.productId;
            params.version = model.versionNumber;
            params.uniq = device.serial;
            params.descriptor = model.descriptor;
            params.featureReplies = model.featureReplies;
            // Two devices that the kernel would describe alike get different
            // ports, as two units plugged in side by side would.
            for (int n = 2; !identities.emplace(model.vendorId, model.productId, params.phys, device.serial).second;
                 ++n)
                params.phys = model.physicalPath.substr(0, kMaxKernelString - 4) + "-" + std::to_string(n);
            // By now phys is settled: if "port" was taken, the next such device got "port-2" and
            // the one after it "port-3". The base is cut to 59 characters first, so a dash and up
            // to three digits still fit in 63.
            device.uhid = std::make_unique<UhidDevice>(std::move(params));

            device.index = static_cast<int>(std::count_if(
                devices.begin(), devices.end(), [&](const TestDevice& other) { return other.row == device.row; }));
            // With 2 slots, the third device of a row gets index 2 and is left out. It never
            // enters the list, so a later one of that row gets index 2 again and is left out too.
            if (device.index >= device.row->slots) {
                notes.push_back(device.label + ": more devices of type " + std::to_string(device.row->typeCode) +
                                " than slots; left out");
                continue;
            }
            devices.push_back(std::move(device));
        }
    }
    return devices;
}

}  // namespace qzdev::vmtest
