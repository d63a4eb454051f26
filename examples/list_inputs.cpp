// Lists the units attached and prints the autopilot panels' input records
// for a few seconds, from C++. Build with CMake (find_package(qzdev)); see
// CMakeLists.txt beside this file. Try it on simulated panels:
//   QZDEV_SIMULATE=/path/to/zephal-v1.rec ./list_inputs_cpp 3
#include <qzdev.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

std::atomic<int> g_inputs{0};

int OnInput(int deviceType, uint16_t unitIndex, const void* record) {
    if (deviceType == QZDEV_ZEPHAL_TYPE) {
        const auto& state = *static_cast<const ZephalInputState*>(record);
        std::printf("input %d %u crsL=%d spd=%d hdg=%d alt=%d vs=%d crsR=%d switches=0x%08x\n", deviceType,
                    unsigned{unitIndex}, state.crsLDelta, state.spdDelta, state.hdgDelta, state.altDelta, state.vsDelta,
                    state.crsRDelta, static_cast<unsigned>(state.switches));
    } else {
        std::printf("input %d %u\n", deviceType, unsigned{unitIndex});
    }
    std::fflush(stdout);
    ++g_inputs;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::stoi(argv[1]) : 5;
    QZDEV_Init(nullptr);
    std::printf("%d autopilot panels connected\n", QZDEV_ZephalGetCount());
    for (int index = 0; index < QZDEV_ZEPHAL_UNITS; ++index) {
        DeviceInfo info{};
        info.size = QZDEV_DEVICE_INFO_SIZE;
        if (QZDEV_GetDeviceInfo(QZDEV_ZEPHAL_TYPE, index, &info) == QZDEV_OK)
            std::printf("unit %d %d %s serial %s\n", QZDEV_ZEPHAL_TYPE, index, info.devicePath,
                        info.serialNumber[0] ? info.serialNumber : "-");
    }
    QZDEV_SetInputCallback(OnInput);
    // Light the first panel's displays while input arrives.
    QZDEV_ZephalSetAltText(0, "12345");
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    QZDEV_Close();
    std::printf("%d input reports\n", g_inputs.load());
    return 0;
}
