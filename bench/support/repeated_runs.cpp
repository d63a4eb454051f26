/*
 * Runs a set of named cases several times each and keeps the median of every figure. Add only
 * queues a case, Run executes the queue, works out the medians and prints them, and Of looks them
 * up, so it finds nothing before Run.
 */
#include "support/repeated_runs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "support/figures.h"

namespace qzdev::bench {

Timing TimeFor(double minSeconds, const std::function<double()>& iteration) {
    double total = 0;
    long iterations = 0;
    do {
        total += iteration();
        // With a minimum of 0.5 s and iterations of 0.2 s each, the loop stops after three at 0.6
        // s, and the mean is 0.2 s.
        ++iterations;
    } while (total < minSeconds);
    Timing timing;
    timing.secondsPerIteration = total / static_cast<double>(iterations);
    return timing;
}

void RepeatedRuns::Add(const std::string& name, int repetitions, std::function<Timing()> run) {
    cases_.push_back(Case{name, repetitions, std::move(run), {}});
}

void RepeatedRuns::Run(bool shuffled) {
    std::vector<size_t> order;
    // Holds one case index per repetition: 2 and 3 repetitions give 0, 0, 1, 1, 1. Shuffling this
    // list mixes the cases, while each timing still lands with its own case.
    for (size_t c = 0; c < cases_.size(); ++c) order.insert(order.end(), cases_[c].repetitions, c);
    if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(std::random_device{}()));
    for (size_t c : order) cases_[c].timings.push_back(cases_[c].run());

    auto median = [](const std::vector<Timing>& timings, auto field) {
        std::vector<double> values;
        for (const Timing& timing : timings) values.push_back(field(timing));
        return Quantile(values, 0.5);
    };
    for (const Case& c : cases_) {
        Timing& m = medians_[c.name];
        m.secondsPerIteration = median(c.timings, [](const Timing& t) { return t.secondsPerIteration; });
        m.itemsPerSecond = median(c.timings, [](const Timing& t) { return t.itemsPerSecond; });
        // The first run decides which counters are reported, so every later run of the case must
        // have them too: at() throws on a missing one. front() needs at least one repetition.
        for (const auto& [counter, value] : c.timings.front().counters) {
            m.counters[counter] = median(c.timings, [&](const Timing& t) { return t.counters.at(counter); });
        }
        std::string line = c.name + ": " + Number(m.secondsPerIteration * 1e6) + " us per iteration";
        if (m.itemsPerSecond != 0) line += ", " + Number(m.itemsPerSecond) + " items/s";
        for (const auto& [counter, value] : m.counters) line += ", " + counter + " " + Number(value);
        line += " (median of " + std::to_string(c.timings.size()) + ")";
        std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
}

const Timing& RepeatedRuns::Of(const std::string& name) const {
    const auto found = medians_.find(name);
    if (found == medians_.end()) {
        std::fprintf(stderr, "no timing for %s\n", name.c_str());
        std::exit(2);
    }
    return found->second;
}

}  // namespace qzdev::bench
