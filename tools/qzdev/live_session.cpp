#include "live_session.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qzdev.h"
#include "qzdev_internal.h"
#include "list_command.h"

namespace qzdev::tool {

namespace {

// The one live session of the process, for the C callbacks and the signal
// handler.
LiveSession* g_session = nullptr;
platform::WakeEvent* g_signalWake = nullptr;
std::atomic<bool>* g_interrupted = nullptr;

void OnInterrupt() {
    if (g_interrupted) g_interrupted->store(true);
    if (g_signalWake) g_signalWake->signal();  // safe in a signal handler
}

// What a shell reports for a program that wrote into a pipe whose reader
// had gone (128 + the broken-pipe signal), so `qzdev monitor | head` ends
// the way other command-line programs do.
constexpr int kReaderGoneStatus = 141;

// Prints whole lines of the session; lines come from input callbacks on
// read threads and from sends on write threads. Any thread.
void PrintLines(std::string_view text) {
    if (WriteLines(text)) return;
    // Nobody takes the lines any more (the reader has gone, or the disk is
    // full): a session that only prints would otherwise run on unseen. The
    // process ends here, on whichever thread printed, without running exit
    // handlers while the library's threads still run.
    const int error = errno;
    if (error != EPIPE) std::fprintf(stderr, "qzdev: cannot write standard output: %s\n", std::strerror(error));
    std::_Exit(error == EPIPE ? kReaderGoneStatus : 1);
}

void PrintLine(std::string line) {
    line += '\n';
    PrintLines(line);
}

}  // namespace

LiveSession::LiveSession(Simulation& simulation) : simulation_(simulation) {
    g_session = this;
    g_signalWake = &stop_;
    g_interrupted = &interrupted_;
    platform::OnInterrupt(OnInterrupt);
}

LiveSession::~LiveSession() {
    Close();
    platform::OnInterrupt(nullptr);
    g_signalWake = nullptr;
    g_interrupted = nullptr;
    g_session = nullptr;
}

bool LiveSession::Open(bool printInput, std::ostream& err, std::ostream* unitLines) {
    printInput_ = printInput;
    // The devices of --simulate, else those of QZDEV_SIMULATE: the same
    // simulated devices, whichever way they were named.
    observed_ =
        simulation_.bus ? simulation_.bus : std::dynamic_pointer_cast<platform::sim::SimBus>(platform::SelectedBus());
    if (observed_) {
        observed_->setReceiveObserver(
            [this](platform::sim::SimDeviceId device, const platform::sim::SimReceivedReport& report) {
                PrintReceived(device, report);
            });
    }
    QZDEV_Init(platform::ProgramInstance());
    open_ = true;
    if (unitLines != nullptr) PrintUnitLines(*unitLines);
    const bool inputOn = QZDEV_SetInputCallback(OnInput) != 0;
    QZDEV_SetDeviceChangeCallback(OnChange);
    if (!inputOn && printInput) {
        err << "qzdev: the input callback could not be registered (QZDEV_SetInputCallback returned 0): "
               "no input would be shown\n";
        return false;
    }
    return true;
}

void LiveSession::Close() {
    if (!open_) return;
    QZDEV_Close();  // sends what is still queued: its "out" lines come first
    if (observed_) observed_->setReceiveObserver(nullptr);
    observed_.reset();
    open_ = false;
}

int LiveSession::OnInput(int type, uint16_t index, const void* record) {
    LiveSession* self = g_session;
    if (self == nullptr || !self->printInput_ || self->finished_.load()) return 0;
    const RecordLayout* layout = RecordLayoutForType(type);
    if (layout == nullptr) return 0;
    // Callbacks are serialised by the input mutex: the count is exact.
    const uint64_t line = self->inputLines_.load() + 1;
    if (self->inputLimit_ != 0 && line > self->inputLimit_) return 0;
    // Built in the session's one buffer, which the callbacks' serialisation
    // leaves to one of them at a time: once it has grown, a line costs no
    // allocation and no copy.
    std::string& text = self->inputLine_;
    text.assign("input ");
    text += std::to_string(type);
    text += ' ';
    text += std::to_string(index);
    text += ' ';
    AppendRecord(text, *layout, record);
    text += '\n';
    PrintLines(text);
    self->inputLines_.store(line);
    if (self->inputLimit_ != 0 && line == self->inputLimit_) self->finish();
    return 0;
}

int LiveSession::OnChange(int type, uint16_t index, int event) {
    LiveSession* self = g_session;
    if (self == nullptr || !self->printInput_) return 0;
    PrintLine("change " + std::to_string(type) + ' ' + std::to_string(index) +
              (event == QZDEV_EVENT_ARRIVED ? " arrived" : " removed"));
    return 0;
}

void LiveSession::PrintReceived(platform::sim::SimDeviceId device, const platform::sim::SimReceivedReport& report) {
    const std::string path = observed_->pathOf(device);
    const std::optional<UnitSummary> unit = FindUnitSummary(path);
    if (!unit) return;
    std::string line = ReceivedReportLine(unit->typeCode, unit->index,
                                          report.kind == platform::sim::SimReceivedReport::Kind::Feature, report.bytes);
    {
        std::lock_guard lock(outMutex_);
        if (holdOut_) {
            heldOut_.push_back(std::move(line));
            return;
        }
    }
    PrintLine(std::move(line));
}

void LiveSession::holdOutLines() {
    std::lock_guard lock(outMutex_);
    holdOut_ = true;
}

void LiveSession::releaseOutLines() {
    std::lock_guard lock(outMutex_);
    for (std::string& line : heldOut_) PrintLine(std::move(line));
    heldOut_.clear();
    holdOut_ = false;
}

void LiveSession::finish() {
    finished_.store(true);
    stop_.signal();
}

void LiveSession::HandleEvents() { platform::DeliverPendingEvents(); }

LiveSession::End LiveSession::Run(std::optional<std::chrono::steady_clock::time_point> deadline) {
    for (;;) {
        if (interrupted_.load()) return End::Interrupted;
        if (finished_.load())
            return inputLimit_ != 0 && inputLines_.load() >= inputLimit_ ? End::CountReached : End::Finished;
        std::optional<std::chrono::milliseconds> timeout;
        if (deadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return End::Deadline;
            timeout = left;
        }
        if (platform::WaitDeliveringEvents(stop_, timeout) == platform::WaitEnd::Failed) return End::Finished;
    }
}

}  // namespace qzdev::tool
