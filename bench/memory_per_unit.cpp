// Memory per unit: how much the process grows when QZDEV_Init starts 244
// units (every slot) against one unit. Each case runs in a fresh child
// process; the simulated devices exist before the first reading and the
// library has run once on an empty bus (its input mutex and lazily made
// state exist), so that only what the units take is counted.
//
// The figure is resident memory (RSS, read from /proc/self/smaps_rollup,
// which walks the page tables): what a unit really costs the process, the
// touched pages of its threads' stacks and of the allocator's per-thread
// arenas included. Beside it: the stacks' part, and the heap bytes in use
// (mallinfo2, over every arena), which tells the unit's own objects from
// what its threads cost. heaptrack would name the allocations, not the
// stacks, and it slows the threads it follows: the tool for when the heap
// part grows. What the kernel keeps per unit (its threads' kernel stacks,
// socket buffers) is outside RSS; the descriptors and threads per unit are
// printed for it.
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
    double stackBytes = 0;
    double heapBytes = 0;
    double descriptors = 0;
    double threads = 0;
};

// In a child process: the growth when QZDEV_Init starts `units` units.
std::vector<double> MeasureGrowth(long units) {
    UsePrivateInputMutex();
    {
        SimulatedUnits empty({});
        QZDEV_Init(nullptr);
        QZDEV_SetInputCallback(OnInput);
    }
    SimulatedUnits sim(SlotFillingModels(static_cast<size_t>(units)));
    const long rss0 = ResidentBytes(), stacks0 = ThreadStackResidentBytes(), heap0 = HeapBytesInUse();
    const int fds0 = OpenDescriptors(), threads0 = ThreadCount();
    QZDEV_Init(nullptr);
    QZDEV_SetInputCallback(OnInput);
    if (!sim.WaitForReaders(std::chrono::seconds(30))) std::exit(2);
    std::this_thread::sleep_for(kSettle);
    return {static_cast<double>(ResidentBytes() - rss0), static_cast<double>(ThreadStackResidentBytes() - stacks0),
            static_cast<double>(HeapBytesInUse() - heap0), static_cast<double>(OpenDescriptors() - fds0),
            static_cast<double>(ThreadCount() - threads0)};
}

Growth InChild(const ChildMeasurement& child, long units) {
    const std::vector<double> v = child.Run(units);
    return Growth{v[0], v[1], v[2], v[3], v[4]};
}

std::string KiB(double bytes) { return Number(bytes / 1024); }

void PrintCase(const char* what, const Growth& g, double units) {
    std::printf(
        "%-10s RSS +%7s KiB (%6s KiB/unit; thread stacks %6s, heap in use %6s)  descriptors +%4.0f  "
        "threads +%4.0f\n",
        what, KiB(g.residentBytes).c_str(), KiB(g.residentBytes / units).c_str(), KiB(g.stackBytes / units).c_str(),
        KiB(g.heapBytes / units).c_str(), g.descriptors, g.threads);
}

}  // namespace

int main(int argc, char** argv) {
    const ChildMeasurement child(argc, argv, MeasureGrowth);
    std::printf("bench_memory_per_unit: growth of the process when QZDEV_Init starts its units\n");
    const Growth one = InChild(child, 1);
    const Growth all = InChild(child, 244);
    PrintCase("1 unit", one, 1);
    PrintCase("244 units", all, 244);
    PrintFigure("RSS per unit, 244 units", all.residentBytes / 1024 / 244, one.residentBytes / 1024, "KiB", "1 unit");
    PrintFigure("heap in use per unit, 244 units", all.heapBytes / 1024 / 244, one.heapBytes / 1024, "KiB", "1 unit");
    PrintNote("each unit beyond the first: RSS " + KiB((all.residentBytes - one.residentBytes) / 243) +
              " KiB; the first unit also pays once for what the first threads set up (an allocator arena, code and "
              "data pages first touched)");
    PrintNote("descriptors per unit: " + Number(all.descriptors / 244) +
              ", threads per unit: " + Number(all.threads / 244));
    return 0;
}
