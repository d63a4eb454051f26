// qzdev record: writes a recording of one HID interface, in the format the
// simulated bus plays: its identity and report descriptor, what it answers
// to the feature reads its driver makes at open, its serial number, and
// every input report it sends with its time, until Ctrl-C, the duration or
// the device's removal. The file is written a whole line at a time, so a
// run that ends early still leaves a complete recording.
#include "record_command.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "command_line.h"
#include "device_target.h"
#include "qzdev_internal.h"
#include "simulation.h"

namespace qzdev::tool {

namespace {

// Names the command in usage errors, which UsageError prints.
constexpr const char* kCommandName = "record";
// The longest device path the library keeps (what QZDEV_GetDeviceInfo
// gives, its terminator aside).
constexpr size_t kDevicePathLimit = sizeof(DeviceInfo::devicePath) - 1;
// One buffer of this size serves the reader for the whole run; each read overwrites the report
// before it.
constexpr size_t kReadBufferBytes = 4096;
// After a read that failed with the device still there, the next waits
// this long, so a device that keeps failing does not spin a core.
constexpr std::chrono::milliseconds kFailedReadPause{100};

// Printed on standard output for --help. The option texts repeat what ParseOptions accepts, so a
// change to one needs the other.
constexpr const char* kRecordHelp =
    "Usage: qzdev record [--duration SECONDS] [--output FILE] [--force] [--simulate FILE]... [DEVICE]\n"
    "Records one HID interface into a recording file that 'qzdev replay' and\n"
    "--simulate play: its descriptor, name and IDs, version, serial number, the\n"
    "replies to the feature reports its driver reads at open, and every input\n"
    "report with its time, until Ctrl-C, the duration or the device's removal.\n"
    "DEVICE is a device file (/dev/hidraw3), a path as 'qzdev list --all' prints\n"
    "it, or '<type> <index>' of a unit. Without DEVICE the present interfaces\n"
    "are listed on standard error and one is asked for (the only one is taken).\n"
    "Options:\n"
    "  --duration SECONDS  stop after this long (fractions allowed)\n"
    "  --output FILE       write to FILE instead of standard output\n"
    "  --force             replace FILE if it exists\n"
    "  --simulate FILE     record a device of a recording file on the simulated bus\n"
    "                      (repeatable)\n"
    "  --help              show this help\n";

// Filled by ParseOptions. An absent duration means no time limit, an absent output means standard
// output. `device` holds no word (ask), one (a device file or path) or two (type code and index).
struct RecordOptions {
    std::optional<double> duration;
    std::optional<std::string> output;
    bool force = false;
    std::vector<std::string> simulate;
    std::vector<std::string> device;  // the words naming it
};

// ---- Finding the device ----

std::string Describe(const SurveyedInterface& entry) {
    // Parts the system or library does not give are left out, and the path always closes the line:
    // "/dev/hidraw3  unit 2 0  Some name  (path)" for a full entry, "(path)" alone for a bare one.
    std::string line;
    if (entry.details && !entry.details->node.empty()) line += entry.details->node + "  ";
    if (entry.unit)
        line += "unit " + std::to_string(entry.unit->typeCode) + " " + std::to_string(entry.unit->index) + "  ";
    if (entry.details && !entry.details->name.empty()) line += entry.details->name + "  ";
    line += "(" + entry.path + ")";
    // Escaping the finished line covers node, name and path at once, so control bytes in a
    // device's name cannot break the list or steer the terminal.
    return text::EscapedControlBytes(line);
}

// The survey needs the units: the library is initialised for it and closed
// again before the device is opened for recording.
std::vector<SurveyedInterface> SurveyWithUnits() {
    QZDEV_Init(nullptr);
    std::vector<SurveyedInterface> survey = SurveyInterfaces(*platform::SelectedBus());
    QZDEV_Close();
    return survey;
}

// Settles the device when the command line names none. No interface is a failure, a single one is
// taken without a question, and several are listed for a choice. The dialogue goes to `err`,
// because standard output may be carrying the recording.
std::optional<std::string> AskForDevice(std::istream& in, std::ostream& err) {
    const std::vector<SurveyedInterface> survey = SurveyWithUnits();
    // From here on the survey holds at least one entry, so size() - 1 below cannot wrap around.
    if (survey.empty()) {
        err << "qzdev record: no HID interface is present\n";
        return std::nullopt;
    }
    if (survey.size() == 1) {
        err << "qzdev record: recording the only interface present: " << Describe(survey.front()) << '\n';
        return survey.front().path;
    }
    err << "Available devices:\n";
    for (size_t i = 0; i < survey.size(); ++i) err << "  " << i << ": " << Describe(survey[i]) << '\n';
    err << "Select the device to record [0-" << survey.size() - 1 << "]: " << std::flush;
    std::string answer;
    uint64_t choice;
    // Kept apart from the answer's validity: at end of input there is no text to parse, and the
    // question's line still has to be ended.
    const bool gotLine = static_cast<bool>(std::getline(in, answer));
    // An answer from a terminal was echoed with its line end; one from a
    // pipe was not, and nothing may follow the question on its line.
    if (!gotLine || !platform::StandardInputIsTerminal()) err << '\n';
    // The upper bound is the last listed number, so a choice that passes is a valid index: with
    // three devices 0 to 2 pass and 3 is refused. There is no second question; a bad answer ends
    // the command.
    if (!gotLine || !ParseWholeNumber(answer, 0, survey.size() - 1, choice)) {
        err << "qzdev record: no device chosen (a number from 0 to " << survey.size() - 1 << " was asked for)\n";
        return std::nullopt;
    }
    return survey[choice].path;
}

// Turns '<type> <index>' into the path of the interface that unit owns. Both words are checked
// before the survey, so a typing error does not start the library.
std::optional<std::string> UnitPath(const std::string& typeWord, const std::string& indexWord, std::ostream& err) {
    uint64_t type, index;
    // The limit of 65535 also makes the casts to int below lossless.
    if (!ParseWholeNumber(typeWord, 0, 65535, type) || !ParseWholeNumber(indexWord, 0, 65535, index)) {
        err << "qzdev record: '" << text::Excerpt(typeWord) << ' ' << text::Excerpt(indexWord)
            << "' is no unit: a type code and an index were expected\n";
        return std::nullopt;
    }
    for (const SurveyedInterface& entry : SurveyWithUnits())
        if (entry.unit && entry.unit->typeCode == static_cast<int>(type) &&
            entry.unit->index == static_cast<int>(index))
            return entry.path;
    err << "qzdev record: no unit " << type << ' ' << index << " is attached ('qzdev list' shows those that are)\n";
    return std::nullopt;
}

// Chooses the lookup by the number of device words. ParseOptions has refused more than two, so
// after the first two tests exactly one word is left. Every branch that returns nothing has
// already written its message.
std::optional<std::string> FindPath(const RecordOptions& options, std::istream& in, std::ostream& err) {
    if (options.device.empty()) return AskForDevice(in, err);
    if (options.device.size() == 2) return UnitPath(options.device[0], options.device[1], err);
    const std::string& word = options.device.front();
    // One word may be a device file or an interface path; the selected bus decides which, so
    // simulated devices are found the same way as real ones.
    const DeviceTarget target = FindDeviceTarget(*platform::SelectedBus(), word);
    if (target.kind == TargetKind::Interface) return target.path;
    // Shown whole when it could be a device path.
    const std::string shown = text::Excerpt(word, kDevicePathLimit);
    // Passing an error code keeps exists() from throwing on a path it cannot examine; such a word
    // is then reported as no such device.
    std::error_code error;
    if (target.kind == TargetKind::NotHid || std::filesystem::exists(word, error))
        err << "qzdev record: " << shown << ": not a HID device (no present HID interface has it)\n";
    else
        err << "qzdev record: " << shown
            << ": no such device (a device file, a path as 'qzdev list --all' prints it, or '<type> <index>')\n";
    return std::nullopt;
}

// ---- The header ----

std::string HexLine(std::string prefix, std::span<const uint8_t> bytes) {
    // The prefix is the caller's copy, extended in place. The line end is added here, so callers
    // pass prefixes without one.
    text::AppendHexBytes(prefix, bytes, text::HexCase::Lower);
    return prefix + '\n';
}

// The feature report the device's driver reads at open, if it is a unit
// type's, with its length: the descriptor's longest feature report when the
// driver takes that.
std::optional<drivers::OpenRead> FeatureRead(const platform::DeviceAttributes& attributes,
                                             const std::optional<ParsedDescriptor>& parsed) {
    // A length of 0 from the table stands for "as long as the descriptor says" and is filled in
    // from the first collection's capabilities. If the descriptor could not be parsed or has no
    // feature report, the length stays 0 and no read is made, so a result returned from here has a
    // length of at least 1.
    std::optional<drivers::OpenRead> read = FeatureReadAtOpen(attributes.vendorId, attributes.productId);
    if (read && read->length == 0 && parsed && !parsed->collections.empty())
        read->length = parsed->collections.front().caps.featureReportByteLength;
    if (read && read->length == 0) return std::nullopt;
    return read;
}

// Builds the whole header in memory before the caller writes any of it, asking the bus for name,
// node and phys and the open handle for IDs, serial and feature reply. Whatever cannot be read is
// left out or noted in a comment line; nothing here makes the recording fail.
std::vector<std::string> HeaderLines(platform::HidBus& bus, platform::HidHandle& handle, const std::string& path,
                                     const std::vector<uint8_t>& descriptor, bool rebuilt,
                                     const std::optional<ParsedDescriptor>& parsed) {
    std::vector<std::string> lines;
    const std::optional<platform::InterfaceDetails> details = bus.interfaceDetails(path);
    platform::DeviceAttributes attributes;
    // Decides both the I: and version lines and the feature read further down, since the driver's
    // read is looked up by vendor and product ID.
    const bool haveAttributes = handle.attributes(attributes);
    // The comment header: the device's name, then its descriptor item by item.
    lines.push_back(
        "# " + (details && !details->name.empty() ? text::EscapedControlBytes(details->name) : "(no name)") + '\n');
    for (const std::string& item : descriptor::DescribeItems(descriptor)) lines.push_back("# " + item + '\n');
    lines.push_back("#\n");
    lines.push_back("# Recorded by qzdev record " QZDEV_VERSION_TEXT "\n");
    lines.push_back("# Path: " + text::EscapedControlBytes(path) + '\n');
    if (rebuilt) {
        lines.push_back("# The system gives no report descriptor: the one below is made from the capabilities\n");
        lines.push_back("# it reports. A replay derives the same capabilities; where the fields lie in their\n");
        lines.push_back("# reports and where padding is are not among them, and are laid out anew.\n");
    }
    if (details && !details->node.empty())
        lines.push_back("# Node: " + text::EscapedControlBytes(details->node) + '\n');
    // The byte count in decimal, then the bytes in hex. The count is the descriptor's own size,
    // rebuilt or not.
    lines.push_back(HexLine("R: " + std::to_string(descriptor.size()), descriptor));
    // Names and paths come from the device: escaped, they stay on their line.
    if (details && !details->name.empty()) lines.push_back("N: " + text::EscapedControlBytes(details->name) + '\n');
    if (details && !details->phys.empty()) lines.push_back("P: " + text::EscapedControlBytes(details->phys) + '\n');
    if (haveAttributes) {
        // A bus type of 0 counts as unknown, as do missing details; 3 is written in both cases.
        const uint16_t busType = details && details->busType != 0 ? details->busType : 3;
        lines.push_back("I: " + text::HexNumber(busType, 1) + ' ' + text::HexNumber(attributes.vendorId, 4) + ' ' +
                        text::HexNumber(attributes.productId, 4) + '\n');
        lines.push_back("# qzdev: version 0x" + text::HexNumber(attributes.versionNumber, 4) + '\n');
    } else {
        lines.push_back("# the vendor and product IDs and the version could not be read\n");
    }
    std::string serial;
    // Some serials arrive with a terminator and bytes after it. The text up to the first NUL is
    // kept, "AB12\0\0" giving "AB12"; one that begins with NUL counts as no serial and gets no
    // line.
    if (handle.serialNumber(serial) && !serial.empty() && serial.find('\0') != 0) {
        serial = serial.substr(0, serial.find('\0'));
        lines.push_back("# qzdev: serial " + text::EscapedControlBytes(serial) + '\n');
    }
    if (haveAttributes) {
        if (const std::optional<drivers::OpenRead> read = FeatureRead(attributes, parsed)) {
            // FeatureRead returns no zero length, so the reply has a first byte to hold the report
            // ID. The ID goes in before the GET to say which report is wanted.
            std::vector<uint8_t> reply(read->length, 0);
            reply[0] = read->reportId;
            // A reply under another report ID is treated like a failed GET and is not recorded as
            // the device's answer.
            if (handle.getFeature(reply) && reply[0] == read->reportId) {
                lines.push_back(HexLine("# qzdev: feature", reply));
            } else {
                // A plain comment: played back, the GET fails as it did here.
                lines.push_back("# feature report " + std::to_string(read->reportId) + " (" +
                                std::to_string(read->length) + " bytes): the GET failed (error " +
                                std::to_string(handle.lastError()) + ")\n");
            }
        }
    }
    return lines;
}

// ---- Taking the reports ----

std::string TimeText(std::chrono::steady_clock::duration since) {
    // Whole microseconds are split into seconds and remainder, each padded to six digits:
    // 1,234,567 gives "000001.234567". Beyond 999999 seconds the first part simply grows wider,
    // which the buffer has room for.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(since).count();
    char text[32];
    std::snprintf(text, sizeof text, "%06lld.%06lld", static_cast<long long>(micros / 1000000),
                  static_cast<long long>(micros % 1000000));
    return text;
}

std::atomic<bool> g_interrupted{false};
// Points at the running command's stop event, a local of RunRecordCommand. It is set before the
// handler is installed and cleared after the handler is removed, so the handler does not meet an
// event that is gone.
platform::WakeEvent* g_stop = nullptr;

// Only wakes the main thread; ending the read, joining the reader and writing the last lines
// happen there, outside the handler.
void OnInterrupt() {
    g_interrupted.store(true);
    if (g_stop) g_stop->signal();  // safe in a signal handler
}

// Why the reader ended, which picks the closing message and exit code. Stopped covers Ctrl-C and
// the duration; Gone also counts as success, and only WriteFailed fails the command.
enum class RecordEnd { Stopped, Gone, WriteFailed };

// The reading side of a recording, run on its own thread. It borrows the handle and file, which
// must outlive it. While run() is going the main thread touches only readWake; it reads `reports`
// and `problem` after the join, so neither needs a lock.
struct Recorder {
    Recorder(platform::HidHandle& handle, platform::LineFile& file, bool dropReportIdByte, platform::WakeEvent& stop)
        : handle(handle), file(file), dropReportIdByte(dropReportIdByte), stop(stop) {}

    platform::HidHandle& handle;
    platform::LineFile& file;
    bool dropReportIdByte;         // the device numbers no reports: hidraw gives none
    platform::WakeEvent& stop;     // set by Ctrl-C or the reader; the main thread waits on it
    platform::WakeEvent readWake;  // ends a read
    uint64_t reports = 0;
    std::string problem;
    // Zero of all recorded times, taken when the Recorder is built. That is after the header was
    // written, so a slow feature read does not delay the first report's time.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    // Reads until woken, the device goes or a write fails, and turns each report into one E: line.
    RecordEnd run() {
        std::vector<uint8_t> buffer(kReadBufferBytes);
        for (;;) {
            const platform::ReadResult result = handle.readInput(buffer, readWake);
            switch (result.status) {
            case platform::ReadStatus::Cancelled: return RecordEnd::Stopped;
            case platform::ReadStatus::Gone: {
                // Played back, the device is pulled at the same time.
                const std::string at = TimeText(std::chrono::steady_clock::now() - start);
                // The time was taken once, so the comment and the unplug line agree. The unplug
                // line is tried only if the comment could be written.
                if (file.writeLine("# The device was removed at " + at + "; the recording ends there\n", problem))
                    file.writeLine("# qzdev: unplug " + at + "\n", problem);
                return RecordEnd::Gone;
            }
            case platform::ReadStatus::Failed:
                // The pause waits on readWake instead of sleeping, so a stop that comes during it
                // ends the run at once.
                if (readWake.waitFor(kFailedReadPause)) return RecordEnd::Stopped;
                continue;
            case platform::ReadStatus::Report: break;
            }
            // Without report IDs the first byte of a read is not part of the report: a 9-byte read
            // is recorded as 8 bytes. With IDs the byte is the ID and stays.
            const size_t skip = dropReportIdByte ? 1 : 0;
            // Nothing is left after the dropped byte, so there is no line and no count.
            if (result.length <= skip) continue;
            // A view into the read buffer, valid only until the next read; the line is formatted
            // and written before that.
            const std::span<const uint8_t> report(buffer.data() + skip, result.length - skip);
            std::string line =
                "E: " + TimeText(std::chrono::steady_clock::now() - start) + ' ' + std::to_string(report.size());
            // The count goes up only after a successful write, so it equals the number of E: lines
            // that were written.
            if (!file.writeLine(HexLine(std::move(line), report), problem)) return RecordEnd::WriteFailed;
            ++reports;
        }
    }
};

// Returns the text of a usage error. No text means either success or --help, so the caller must
// look at `help` next. Words are taken left to right: --help ends parsing at once, but an error
// before it is reported first.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, RecordOptions& options, bool& help) {
    Arguments words(args);
    while (!words.empty()) {
        const std::string word = words.take();
        std::optional<std::string> value;
        if (IsHelp(word)) {
            help = true;
            return std::nullopt;
        }
        if (word == "--force") {
            options.force = true;
        } else if (words.option(word, "--duration", value)) {
            double seconds;
            if (!value || !ParseSeconds(*value, seconds))
                return "--duration needs a number of seconds from 0 to 999999999";
            // A repeated --duration or --output replaces the earlier value, while --simulate files
            // add up in order.
            options.duration = seconds;
        } else if (words.option(word, "--output", value)) {
            if (!value) return "--output needs a file name";
            options.output = *value;
        } else if (words.option(word, "--simulate", value)) {
            if (!value) return kSimulateNeedsFile;
            options.simulate.push_back(*value);
        } else if (word.size() > 1 && word[0] == '-' && word != "-") {
            return "unknown option '" + text::Excerpt(word) + "'";
        } else {
            options.device.push_back(word);
        }
    }
    // Checked after the loop so that options may stand between the device's words; the third word
    // is the one named.
    if (options.device.size() > 2)
        return "one device at most: '" + text::Excerpt(options.device[2]) + "' is one too many";
    return std::nullopt;
}

}  // namespace

// Everything that can fail without the output file, from the options to finding, opening and
// describing the device, comes before the file is created. A wrong device name therefore leaves an
// existing file alone even with --force. After that the header is written, then the reader thread
// records while this thread waits.
int RunRecordCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    RecordOptions options;
    bool help = false;
    if (const std::optional<std::string> problem = ParseOptions(args, options, help))
        return UsageError(err, kCommandName, *problem);
    if (help) {
        out << kRecordHelp;
        return kExitOk;
    }
    Simulation simulation;
    // Must come before the device is looked up: it selects the bus that FindPath searches and that
    // the device is opened on.
    if (!UseSimulateFiles(options.simulate, simulation, err)) return kExitUsage;

    const std::optional<std::string> path = FindPath(options, in, err);
    if (!path) return kExitFailed;
    platform::HidBus& bus = *platform::SelectedBus();
    const std::string shown = text::EscapedControlBytes(*path);
    std::unique_ptr<platform::HidHandle> handle = bus.open(*path);
    if (!handle) {
        // The bus is asked about the same path for the reason, and for a hint where it has one.
        const platform::OpenProblem problem = bus.openProblem(*path);
        err << "qzdev record: " << shown << ": " << problem.reason << '\n';
        if (!problem.hint.empty()) err << "qzdev record: " << problem.hint << '\n';
        return kExitFailed;
    }
    std::vector<uint8_t> descriptor;
    bool rebuilt = false;
    std::string problem;
    if (!RecordableDescriptor(*handle, descriptor, rebuilt, problem)) {
        err << "qzdev record: " << shown << ": " << problem << '\n';
        return kExitFailed;
    }
    // A descriptor that does not parse does not stop the recording. It is still written as read,
    // but reports are then taken as having no IDs, and a feature read whose length depends on the
    // descriptor is skipped.
    std::optional<ParsedDescriptor> parsed{ParsedDescriptor{}};
    DescriptorError descriptorError;
    if (!ParseReportDescriptor(descriptor, *parsed, descriptorError)) parsed.reset();

    std::unique_ptr<platform::LineFile> file;
    if (options.output) {
        bool exists = false;
        // Without --force only a new file is accepted. `exists` separates a name already taken, a
        // usage error that --force answers, from a file that could not be created.
        file = platform::CreateLineFile(*options.output,
                                        options.force ? platform::LineFileMode::Replace : platform::LineFileMode::New,
                                        problem, exists);
        if (!file) {
            err << "qzdev record: " << text::EscapedControlBytes(*options.output) << ": "
                << (exists ? "exists already (--force replaces it)" : "cannot create: " + problem) << '\n';
            return exists ? kExitUsage : kExitFailed;
        }
    } else {
        file = platform::StandardOutputLineFile();
        if (!file) {
            err << "qzdev record: the program has no standard output to write the recording to (--output FILE)\n";
            return kExitFailed;
        }
    }
    // The header is complete before the first read, so the E: lines follow it in the file.
    for (const std::string& line : HeaderLines(bus, *handle, *path, descriptor, rebuilt, parsed)) {
        if (!file->writeLine(line, problem)) {
            err << "qzdev record: cannot write the recording: " << problem << '\n';
            return kExitFailed;
        }
    }

    platform::WakeEvent stop;
    // Built after `stop` and before the player and the reader start; its construction also starts
    // the clock.
    Recorder recorder(*handle, *file, !parsed || !parsed->usesReportIds, stop);
    g_interrupted.store(false);
    g_stop = &stop;
    platform::OnInterrupt(OnInterrupt);
    // Goes to `err`, since standard output may be the recording itself.
    err << "qzdev record: recording " << shown << (options.duration ? "" : " until Ctrl-C") << '\n';

    std::unique_ptr<platform::sim::RecordingPlayer> player;
    // Set only by --simulate. With a real bus there is no player and the device sends its reports
    // itself.
    if (simulation.bus) {
        // The recorder reads the device itself, without the library's input
        // callback: it listens from now on.
        simulation.bus->inputWanted();
        // Recorded pace keeps the file's own timing, so the new recording gets about the same
        // times as the one played.
        player = MakePlayer(simulation, platform::sim::PlayPace::Recorded);
        player->Start();
    }
    // Written by the reader thread and read only after the join. The lambda refers to locals of
    // this function, so no return may come between the thread's start and its join.
    RecordEnd end = RecordEnd::Stopped;
    std::thread reader([&] {
        end = recorder.run();
        // Wakes the main thread when the reader ends by itself, on removal or a failed write;
        // otherwise it would wait for Ctrl-C or the full duration.
        stop.signal();
    });
    // Stays empty without --duration, which waits without limit. Parts of a millisecond are cut:
    // 1.2345 seconds become 1234 ms.
    std::optional<std::chrono::milliseconds> timeout;
    if (options.duration)
        timeout =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(*options.duration));
    platform::WaitDeliveringEvents(stop, timeout);
    // After Ctrl-C or the duration the reader may still be blocked in a read, and the join would
    // hang without this wake. If the reader has already ended, it has no effect.
    recorder.readWake.signal();
    reader.join();
    if (player) player->Stop();
    platform::OnInterrupt(nullptr);
    g_stop = nullptr;

    // Taken after the join, so the count is final.
    const std::string count = std::to_string(recorder.reports) + (recorder.reports == 1 ? " report" : " reports");
    switch (end) {
    case RecordEnd::WriteFailed:
        // The file is kept: its header and the lines counted here were written before the failure.
        err << "qzdev record: cannot write the recording: " << recorder.problem << "; it holds the " << count
            << " written before\n";
        return kExitFailed;
    case RecordEnd::Gone: err << "qzdev record: the device was removed; " << count << " recorded\n"; return kExitOk;
    case RecordEnd::Stopped: break;
    }
    // Only a stopped recording gets this closing comment; after a removal the unplug line is the
    // last.
    file->writeLine("# " + count + " recorded\n", problem);
    err << "qzdev record: " << count << " recorded\n";
    return kExitOk;
}

}  // namespace qzdev::tool
