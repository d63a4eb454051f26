/*
 * Runs the qzdev tool in child processes and compares what they print. While a monitor and a
 * recorder both have a device open, the test sends its reports through uhid; the recording is then
 * replayed and listed, and those lines are set against the monitor's and the real unit's. ToolRun
 * gathers a child's output on a thread of its own, so the test can wait for a line before its next
 * step. That order matters: a report sent before both children are ready would be missing from one
 * side.
 */
#include "tool_recording.h"

#include <sys/wait.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "hidraw_nodes.h"
#include "qzdev.h"

namespace qzdev::vmtest {

namespace {

// One child process of the tool, its standard output and error read line by
// line as they come.
class ToolRun {
public:
    // The thread starts in the body, when the mutex, condition and line list it uses exist. In the
    // initializer list it would start before them, as reader_ is declared ahead of mutex_.
    explicit ToolRun(const std::string& command) : pipe_(popen((command + " 2>&1").c_str(), "r")) {
        if (pipe_ != nullptr) reader_ = std::thread([this] { read(); });
    }
    ~ToolRun() { finish(); }

    // Waits until a line starting with `start` came (or the output ended).
    bool waitForLine(const std::string& start) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            for (const std::string& line : lines_)
                if (line.rfind(start, 0) == 0) return true;
            return ended_;
        });
        // The wait ends on a match or on the end of the output; this second search, under the same
        // lock, tells which it was.
        for (const std::string& line : lines_)
            if (line.rfind(start, 0) == 0) return true;
        return false;
    }
    // Waits for the end; the exit status, -1 when the tool did not run.
    int finish() {
        // The reader stops at the end of the pipe, so the join waits for the child to close its
        // output. pclose must follow it, because it frees the stream the reader uses. A second
        // call finds pipe_ null and returns the kept status.
        if (reader_.joinable()) reader_.join();
        if (pipe_ != nullptr) {
            const int status = pclose(pipe_);
            pipe_ = nullptr;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return status_;
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::string text() {
        std::string all;
        for (const std::string& line : lines()) all += line + "\n";
        return all;
    }

private:
    void read() {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe_) != nullptr) {
            std::string line(buffer);
            // A line longer than 4095 characters comes in pieces, and each piece becomes an entry.
            // The last line may lack its newline.
            if (!line.empty() && line.back() == '\n') line.pop_back();
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
            changed_.notify_all();
        }
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }

    FILE* pipe_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    bool ended_ = false;
    int status_ = -1;
};

// The input lines of one unit, without "input <type> <index> ".
std::vector<std::string> InputLines(const std::vector<std::string>& lines, int type, int index) {
    // The space at the end keeps index 1 from matching index 10: "input 14 1 " is no prefix of
    // "input 14 10 ".
    const std::string start = "input " + std::to_string(type) + " " + std::to_string(index) + " ";
    std::vector<std::string> inputs;
    for (const std::string& line : lines)
        if (line.rfind(start, 0) == 0) inputs.push_back(line.substr(start.size()));
    return inputs;
}

// " version=... serial=..." of a unit line.
std::string VersionAndSerial(const std::vector<std::string>& lines, int type, int index) {
    const std::string start = "unit " + std::to_string(type) + " " + std::to_string(index) + " ";
    for (const std::string& line : lines) {
        if (line.rfind(start, 0) != 0) continue;
        const size_t from = line.find(" version=");
        const size_t to = line.find(" connected=");
        // The cut stops before " connected=", so the connection state takes no part in the
        // comparison.
        if (from != std::string::npos && to != std::string::npos) return line.substr(from, to - from);
    }
    return "(no unit line)";
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += "\n  " + line;
    return all;
}

void RecordOne(Checks& c, TestDevice& d, const std::string& tool, const std::string& name) {
    const std::string node = FindHidrawNode(d.uhid->identity());
    if (!c.check(!node.empty(), name + ": hidraw node to record")) return;
    const std::string file = "/tmp/" + std::to_string(d.type()) + "-" + std::to_string(d.index) + ".rec";
    // A file left by an earlier run must not pass for this recording.
    std::remove(file.c_str());
    const std::vector<std::vector<uint8_t>> reports = d.playedReports();

    // A monitor holds the unit open in another process all the while.
    ToolRun monitor(tool + " monitor --timeout 8");
    const std::string unitLine = "unit " + std::to_string(d.type()) + " " + std::to_string(d.index) + " ";
    if (!c.check(monitor.waitForLine(unitLine), name + ": a monitor has the unit open", monitor.text())) return;
    ToolRun record(tool + " record --duration 3 --output " + file + " /dev/" + node);
    if (!c.check(record.waitForLine("qzdev record: recording "), name + ": qzdev record opens the node beside it",
                 record.text()))
        return;
    std::string error;
    for (const std::vector<uint8_t>& report : reports)
        if (!d.uhid->sendInput(report, error)) break;
    c.check(error.empty(), name + ": reports sent", error);
    // Waits until the recorder ends by its own duration; its output is then complete, so the
    // waitForLine() below answers at once.
    const int recordStatus = record.finish();
    const std::string took = "qzdev record: " + std::to_string(reports.size()) + " reports recorded";
    c.check(recordStatus == 0 && record.waitForLine(took), name + ": record took every report", record.text());
    monitor.finish();

    ToolRun replay(tool + " replay " + file);
    replay.finish();
    const std::vector<std::string> seen = InputLines(monitor.lines(), d.type(), d.index);
    // The recording holds one unit, which is looked up at index 0 whatever index the real one has.
    const std::vector<std::string> played = InputLines(replay.lines(), d.type(), 0);
    c.check(!seen.empty() && played == seen, name + ": the recording replays the monitor's input lines",
            "monitor:" + Joined(seen) + "\nreplay:" + Joined(played));

    ToolRun real(tool + " list");
    real.finish();
    ToolRun simulated(tool + " list --simulate " + file);
    simulated.finish();
    const std::string want = VersionAndSerial(real.lines(), d.type(), d.index);
    const std::string got = VersionAndSerial(simulated.lines(), d.type(), 0);
    c.check(got == want, name + ": the recording lists as the unit does", "real" + want + ", recorded" + got);
}

}  // namespace

void RecordingsPlayBack(Checks& c, std::vector<TestDevice>& devices, const std::string& tool) {
    // The panels (of both versions, one with a serial number), and the types
    // whose drivers read a feature report at open (14 and 17).
    const std::set<int> types = {QZDEV_ZEPHAL_TYPE, 14, 17};
    for (TestDevice& d : devices) {
        // A device without reports would give no input lines, and RecordOne() counts an empty list
        // as a failure.
        if (d.recorded.reports.empty() || types.count(d.type()) == 0) continue;
        RecordOne(c, d, tool, "record " + d.label);
    }
}

}  // namespace qzdev::vmtest
