// How every benchmark program states its results: one "figure:" line per
// figure with the baseline measured in the same run and the ratio of the
// two, so that bench/run.sh can gather them into one summary.
#pragma once

#include <string>
#include <vector>

namespace qzdev::bench {

// The q-th quantile (0 to 1) of the samples, nearest rank; 0 when empty.
double Quantile(std::vector<double> samples, double q);

// Prints
//   figure: <name>: <value> <unit> | baseline <baseline> <unit> (<what>) | ratio <value / baseline>
// The ratio reads "n/a" when the baseline is 0.
void PrintFigure(const std::string& name, double value, double baseline, const std::string& unit,
                 const std::string& baselineWhat);

// Prints "  <text>" lines that explain the figures; not gathered.
void PrintNote(const std::string& text);

// The number as text with about four significant digits.
std::string Number(double value);

}  // namespace qzdev::bench
