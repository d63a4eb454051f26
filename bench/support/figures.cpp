/*
 * Turns raw samples into one figure and prints it as a line on stdout. The ratio is taken from the
 * unrounded values, and each line is flushed so it appears at once.
 */
#include "support/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qzdev::bench {

double Quantile(std::vector<double> samples, double q) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    // Nine samples with q 0.5 give ceil(4.5) = 5, so index 4, the middle one; four samples give
    // index 1, the lower middle.
    const double rank = std::ceil(q * static_cast<double>(samples.size()));
    const size_t index = rank < 1 ? 0 : std::min(samples.size() - 1, static_cast<size_t>(rank) - 1);
    return samples[index];
}

std::string Number(double value) {
    char text[32];
    // Zero is kept out of the scientific form, and 12345.6 prints as 12346 where %.4g would give
    // 1.235e+04.
    if (value != 0 && std::fabs(value) < 0.01) std::snprintf(text, sizeof text, "%.2e", value);
    else if (std::fabs(value) >= 10000) std::snprintf(text, sizeof text, "%.0f", value);
    else std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

void PrintFigure(const std::string& name, double value, double baseline, const std::string& unit,
                 const std::string& baselineWhat) {
    const std::string ratio = baseline != 0 ? Number(value / baseline) : std::string("n/a");
    std::printf("figure: %s: %s %s | baseline %s %s (%s) | ratio %s\n", name.c_str(), Number(value).c_str(),
                unit.c_str(), Number(baseline).c_str(), unit.c_str(), baselineWhat.c_str(), ratio.c_str());
    std::fflush(stdout);
}

void PrintNote(const std::string& text) {
    std::printf("  %s\n", text.c_str());
    std::fflush(stdout);
}

}  // namespace qzdev::bench
