/*
 * Builds the requested number of virtual panels by parsing the built-in recording text once,
 * copying its first device for each panel and renumbering the copies after the first. The
 * renumbering is purely textual: it finds a run of digits in the port or serial number, adds to it
 * and leaves the text around it untouched.
 */
#include "default_panels.h"

#include <algorithm>
#include <cctype>

#include "built_in_model.h"
#include "qzdev_internal.h"

namespace zephalchk {

using qzdev::platform::sim::RecordedDevice;
using qzdev::platform::sim::RecordingError;

std::string AddToLastNumber(const std::string& text, size_t end, int add) {
    end = std::min(end, text.size());
    size_t last = end;
    while (last > 0 && std::isdigit(static_cast<unsigned char>(text[last - 1])) == 0) --last;
    // The suffix goes in at end, not at the end of the text: "usb/input0" with end 3 and add 1
    // becomes "usb-1/input0".
    if (last == 0) return text.substr(0, end) + '-' + std::to_string(add) + text.substr(end);
    size_t first = last;
    while (first > 0 && std::isdigit(static_cast<unsigned char>(text[first - 1])) != 0) --first;
    // At most 18 digits are read: enough for any serial number or port.
    const size_t digits = std::min<size_t>(last - first, 18);
    first = last - digits;
    // Eighteen digits always fit, so stoull cannot overflow. The padding below keeps the width
    // ("009" + 1 is "010"), but a carry may widen it ("99" + 1 is "100").
    std::string number = std::to_string(std::stoull(text.substr(first, digits)) + static_cast<unsigned>(add));
    if (number.size() < digits) number.insert(0, digits - number.size(), '0');
    return text.substr(0, first) + number + text.substr(last);
}

bool DefaultPanels(int count, std::vector<RecordedDevice>& panels, RecordingError& error) {
    std::vector<RecordedDevice> model;
    if (!qzdev::platform::sim::ParseRecording(std::string(BuiltInPanelModelText()), kBuiltInPanelModelName, model,
                                              error))
        return false;
    if (model.empty()) {
        error = {kBuiltInPanelModelName, 0, "no device in the built-in model"};
        return false;
    }
    // Cleared only once the model is known to be good, so a failure leaves the caller's list as it
    // was.
    panels.clear();
    for (int i = 0; i < count; ++i) {
        RecordedDevice panel = model.front();
        // The model is the maker's own panel, whatever vendor ID the
        // library is told the maker has.
        panel.model.vendorId = qzdev::MakerVendorId();
        panel.reports.clear();
        panel.plugs.clear();
        if (i > 0) {
            // The port is the last number before the interface ("...-4/input0").
            std::string& port = panel.model.physicalPath;
            // The search ends at the last slash, so the interface number stays; without a slash,
            // npos is cut down to the whole text.
            port = AddToLastNumber(port, port.rfind('/'), i);
            if (panel.model.serialNumber)
                panel.model.serialNumber = AddToLastNumber(*panel.model.serialNumber, std::string::npos, i);
        }
        panels.push_back(std::move(panel));
    }
    return true;
}

}  // namespace zephalchk
