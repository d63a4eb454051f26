// Small helpers shared by the tool's commands: option scanning and the
// exit statuses.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qzdev::tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// The words of one command, consumed front to back.
class Arguments {
public:
    explicit Arguments(std::vector<std::string> words) : words_(std::move(words)) {}
    bool empty() const { return next_ >= words_.size(); }
    const std::string& peek() const { return words_[next_]; }
    std::string take() { return words_[next_++]; }
    // Takes the value after an option; nothing when the words ran out.
    std::optional<std::string> takeValue() {
        if (empty()) return std::nullopt;
        return take();
    }
    // Whether `word` is the option `name` with a value, as "--name VALUE" or
    // "--name=VALUE"; the value is taken into `value` (nothing when missing
    // or empty).
    bool option(const std::string& word, std::string_view name, std::optional<std::string>& value) {
        if (word == name) {
            value = takeValue();
            return true;
        }
        if (word.size() > name.size() && word.compare(0, name.size(), name) == 0 && word[name.size()] == '=') {
            value = word.substr(name.size() + 1);
            if (value->empty()) value.reset();
            return true;
        }
        return false;
    }

private:
    std::vector<std::string> words_;
    size_t next_ = 0;
};

bool IsHelp(const std::string& word);

// A whole decimal number from `min` to `max`.
bool ParseWholeNumber(const std::string& text, uint64_t min, uint64_t max, uint64_t& value);
// A number of seconds, fractions allowed, from 0 to below 1e9.
bool ParseSeconds(const std::string& text, double& value);
// "--count needs a whole number from 1 to 100": the usage error of a number.
std::string NumberRangeProblem(const std::string& what, uint64_t min, uint64_t max);
// Prints "qzdev <command>: <message>" and a hint at --help; returns kExitUsage.
int UsageError(std::ostream& err, const std::string& command, const std::string& message);

}  // namespace qzdev::tool
