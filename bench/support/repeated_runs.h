// Repetitions of timed runs, each a measurement of its own, and the median
// of every figure over them, so that one disturbed run does not decide a
// figure. The repetitions of all cases can run in a random order, so that a
// change in the machine's load meets a figure and its baseline alike.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qzdev::bench {

// What one run measured.
struct Timing {
    double secondsPerIteration = 0;
    double itemsPerSecond = 0;  // 0 when the run counts no items
    std::map<std::string, double> counters;
};

// Times `iteration` (which returns the seconds of its own timed part) over
// and over until those add up to `minSeconds`, at least once.
Timing TimeFor(double minSeconds, const std::function<double()>& iteration);

class RepeatedRuns {
public:
    // `repetitions` runs of `run` under `name`.
    void Add(const std::string& name, int repetitions, std::function<Timing()> run);
    // Runs every repetition of every case, in a random order when `shuffled`,
    // then prints one line per case with its medians.
    void Run(bool shuffled);
    // The medians of a case; ends the program with a message when it has none.
    const Timing& Of(const std::string& name) const;

private:
    struct Case {
        std::string name;
        int repetitions = 0;
        std::function<Timing()> run;
        std::vector<Timing> timings;
    };
    std::vector<Case> cases_;
    std::map<std::string, Timing> medians_;
};

}  // namespace qzdev::bench
