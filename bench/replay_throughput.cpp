// `qzdev replay` of a recording of 100,000 input reports of one autopilot
// panel, as fast as the unit reads them, against a bare loop that does what
// the replay comes down to: it reads the same reports from a channel of the
// simulated bus's kind (MessagePipe; a thread of its own sends them), decodes
// each with the panel's decoder and prints its "input" line with one write
// per line, as the tool prints. Both print to the null device, so the
// terminal's speed stays out of the figure.
//
// The replay is the installed way to run it: the tool as a program of its
// own, from reading the file to its exit, so its figure includes reading
// and parsing the recording, starting and closing the library, and the
// player's waits for the unit.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "drivers/zephal_panel.h"
#include "record_layout.h"
#include "support/bare_io.h"
#include "support/figures.h"

namespace {

using namespace qzdev::bench;
using Clock = std::chrono::steady_clock;

// Reports in the recording unless the command line gives another count
// (under wine a report costs a hundred times more: see docs/benchmarks.md).
constexpr int kDefaultReports = 100000;
// Replays and bare loops alternate; the figure is the median of each. The
// spread from one run of the program to the next is mostly the machine's
// (which core, what else runs), so more pairs steady the figure.
constexpr int kRuns = 9;
constexpr int kPanelType = 12;

// The panel's reports: every knob and the switch word change from one to the next.
std::vector<std::vector<uint8_t>> Reports(int count) {
    std::vector<std::vector<uint8_t>> reports;
    reports.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto b = static_cast<uint8_t>(i);
        reports.push_back({0x01, b, static_cast<uint8_t>(b ^ 0x5a), static_cast<uint8_t>(b + 3), 0x00,
                           static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i >> 4), b});
    }
    return reports;
}

// The panel model's lines without its own timed reports, then the reports
// one millisecond apart.
std::string Recording(const std::vector<std::vector<uint8_t>>& reports) {
    std::ifstream model(std::string(QZDEV_MODEL_DIR) + "/zephal-v2.rec");
    std::ostringstream text;
    for (std::string line; std::getline(model, line);)
        if (line.rfind("E:", 0) != 0) text << line << '\n';
    char head[48];
    for (size_t i = 0; i < reports.size(); ++i) {
        std::snprintf(head, sizeof head, "E: %zu.%06zu %zu", i / 1000, (i % 1000) * 1000, reports[i].size());
        text << head;
        for (uint8_t byte : reports[i]) {
            std::snprintf(head, sizeof head, " %02x", byte);
            text << head;
        }
        text << '\n';
    }
    return text.str();
}

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Seconds `qzdev replay file` takes with its output going to the null
// device; -1 when it fails.
double TimeReplay(const std::string& file) { return TimeProgram(QZDEV_TOOL, {"replay", file}); }

// Seconds the bare loop takes for every report; -1 when it fails.
double TimeBareLoop(const std::vector<std::vector<uint8_t>>& reports) {
    MessagePipe pipe;
    NullOutput null;
    const qzdev::RecordLayout& layout = *qzdev::RecordLayoutForType(kPanelType);
    const auto start = Clock::now();
    std::thread sender([&] {
        for (const auto& report : reports) pipe.Send(report);
    });
    uint8_t buffer[64];
    int read = 0;
    const int count = static_cast<int>(reports.size());
    for (; read < count; ++read) {
        const long n = pipe.Receive(buffer);
        if (n <= 0) break;
        const ZephalInputState state = qzdev::drivers::DecodeZephalInput({buffer, static_cast<size_t>(n)});
        if (!null.Write("input 12 0 " + qzdev::FormatRecord(layout, &state) + "\n")) break;
    }
    const double seconds = Since(start);
    sender.join();
    return read == count ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : kDefaultReports;
    if (count <= 0) {
        std::fprintf(stderr, "usage: bench_replay_throughput [reports]\n");
        return 2;
    }
    const std::vector<std::vector<uint8_t>> reports = Reports(count);
    const std::string file =
        (std::filesystem::temp_directory_path() / ("qzdev-bench-replay-" + std::to_string(ProcessId()) + ".rec"))
            .string();
    std::ofstream(file) << Recording(reports);

    std::vector<double> replay, bare;
    for (int run = 0; run < kRuns; ++run) {
        replay.push_back(TimeReplay(file));
        bare.push_back(TimeBareLoop(reports));
    }
    std::filesystem::remove(file);
    for (const std::vector<double>* times : {&replay, &bare}) {
        for (double seconds : *times) {
            if (seconds < 0) {
                std::fprintf(stderr, "bench_replay_throughput: a run failed\n");
                return 1;
            }
        }
    }
    PrintFigure("qzdev replay of " + std::to_string(count) + " reports (median of " + std::to_string(kRuns) + ")",
                Quantile(replay, 0.5) * 1000, Quantile(bare, 0.5) * 1000, "ms",
                std::string("bare loop: ") + kBareCalls.messagePipe + " read, decode, one write per line");
    PrintNote("the replay includes reading the recording, QZDEV_Init and QZDEV_Close");
    return 0;
}
