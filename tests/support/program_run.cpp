// The portable part of running a program: one thread per output pipe
// collects what the program writes, one writes its input, so that a program
// that writes much before it reads, or fills one pipe while the test waits
// on the other, never stalls.
#include "support/program_run.h"

namespace qzdev::test {

RunningProgram::RunningProgram(const ProgramCall& call)
    : child_(ChildProcess::Start(call)), stopReadingAfter_(call.stopReadingAfter), textOutput_(call.textOutput) {
    readers_[0] = std::thread([this] { Collect(ChildProcess::kOut); });
    if (child_->HasErrorPipe()) {
        readers_[1] = std::thread([this] { Collect(ChildProcess::kErr); });
    } else {
        streams_[1].ended = true;
    }
    writer_ = std::thread([this, input = call.input] { child_->WriteInputAndClose(input); });
}

RunningProgram::~RunningProgram() {
    if (!finished_) {
        child_->Kill();
        Finish();
    }
}

// Runs on a reader thread of its own, until the pipe ends or standard output
// has brought the text after which the test reads no more.
void RunningProgram::Collect(int which) {
    const auto output = static_cast<ChildProcess::Output>(which);
    char buffer[4096];
    for (;;) {
        const size_t n = child_->Read(output, buffer, sizeof buffer);
        std::lock_guard hold(lock_);
        streams_[which].text.append(buffer, n);
        const bool enough = which == ChildProcess::kOut && !stopReadingAfter_.empty() &&
                            Text(which).find(stopReadingAfter_) != std::string::npos;
        if (n == 0 || enough) {
            child_->CloseOutput(output);
            streams_[which].ended = true;
            changed_.notify_all();
            return;
        }
        changed_.notify_all();
    }
}

// What one output has brought so far, line ends read as text when asked.
std::string RunningProgram::Text(int which) const {
    const std::string& raw = streams_[which].text;
    const std::string_view lineEnd = ChildProcess::kLineEnd;
    if (!textOutput_ || lineEnd == "\n") return raw;
    std::string text;
    for (size_t from = 0;;) {
        const size_t at = raw.find(lineEnd, from);
        text.append(raw, from, at == std::string::npos ? std::string::npos : at - from);
        if (at == std::string::npos) return text;
        text += '\n';
        from = at + lineEnd.size();
    }
}

bool RunningProgram::WaitForOutput(std::string_view text, std::chrono::milliseconds patience) {
    std::unique_lock hold(lock_);
    changed_.wait_for(hold, patience, [&] { return Text(0).find(text) != std::string::npos || streams_[0].ended; });
    return Text(0).find(text) != std::string::npos;
}

bool RunningProgram::Interrupt() { return child_->Interrupt(); }

ProgramResult RunningProgram::Finish() {
    ProgramResult result;
    if (finished_) return result;
    for (std::thread& reader : readers_) {
        if (reader.joinable()) reader.join();
    }
    writer_.join();
    result.status = child_->Wait();
    finished_ = true;
    result.out = Text(0);
    result.err = Text(1);
    return result;
}

ProgramResult RunProgram(const ProgramCall& call) { return RunningProgram(call).Finish(); }

}  // namespace qzdev::test
