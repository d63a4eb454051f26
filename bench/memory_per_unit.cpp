// Memory per unit: how much the process grows when QZDEV_Init starts 244
// units (every slot) against one unit, per unit. Each case runs in a fresh
// child process; the simulated devices are added before the first reading,
// so that only what the library takes is counted.
//
// The figure is resident memory (RSS, read from /proc/self/smaps_rollup,
// which walks the page tables): it is what a unit really costs the process,
// heap and the touched pages of its two thread stacks and of the allocator's
// per-thread arenas included. The heap part alone (mallinfo2, over every
// arena) is printed beside it. heaptrack would name the allocations but not
// the stacks, and it slows the threads it follows; it is the tool to use
// when this figure grows. What the kernel keeps per unit (two kernel
// thread stacks, socket buffers) is outside RSS; the descriptors and
// threads per unit are printed for it.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "qzdev.h"
#include "support/figures.h"
#include "support/process_usage.h"
#include "support/sim_units.h"

namespace {

using namespace qzdev::bench;

// Write threads open their write handle as they start; they are left this
// long once every unit reads.
constexpr std::chrono::milliseconds kSettle{300};

int OnInput(int, uint16_t, const void*) { return 0; }

struct Growth {
    double residentBytes = 0;
    double heapBytes = 0;
    double descriptors = 0;
    double threads = 0;
};

Growth InChild(size_t units) {
    const std::vector<double> v = MeasureInChild([units]() -> std::vector<double> {
        UsePrivateInputMutex();
        SimulatedUnits sim(SlotFillingModels(units));
        // The input mutex and the library's lazily made state exist before
        // the first reading, so that they are not put down to the units.
        QZDEV_Init(nullptr);
        QZDEV_SetInputCallback(OnInput);
        QZDEV_Close();
        const long rss0 = ResidentBytes(), heap0 = HeapBytesInUse();
        const int fds0 = OpenDescriptors(), threads0 = ThreadCount();
        QZDEV_Init(nullptr);
        QZDEV_SetInputCallback(OnInput);
        if (!sim.WaitForReaders(std::chrono::seconds(30))) std::exit(2);
        std::this_thread::sleep_for(kSettle);
        return {static_cast<double>(ResidentBytes() - rss0), static_cast<double>(HeapBytesInUse() - heap0),
                static_cast<double>(OpenDescriptors() - fds0), static_cast<double>(ThreadCount() - threads0)};
    });
    return Growth{v[0], v[1], v[2], v[3]};
}

void PrintCase(const char* what, const Growth& g, double units) {
    std::printf("%-12s RSS +%9s KiB (%7s KiB/unit)  heap +%9s KiB (%7s KiB/unit)  descriptors +%4.0f  threads +%4.0f\n",
                what, Number(g.residentBytes / 1024).c_str(), Number(g.residentBytes / 1024 / units).c_str(),
                Number(g.heapBytes / 1024).c_str(), Number(g.heapBytes / 1024 / units).c_str(), g.descriptors,
                g.threads);
}

}  // namespace

int main() {
    std::printf("bench_memory_per_unit: growth of the process when QZDEV_Init starts its units\n");
    const Growth one = InChild(1);
    const Growth all = InChild(244);
    PrintCase("1 unit", one, 1);
    PrintCase("244 units", all, 244);
    PrintFigure("RSS per unit, 244 units", all.residentBytes / 1024 / 244, one.residentBytes / 1024, "KiB",
                "1 unit");
    PrintFigure("heap per unit, 244 units", all.heapBytes / 1024 / 244, one.heapBytes / 1024, "KiB", "1 unit");
    PrintNote("descriptors per unit: " + Number(all.descriptors / 244) + ", threads per unit: " +
              Number(all.threads / 244));
    return 0;
}
