// Small helpers shared by the tool's commands: option scanning and the
// exit statuses.
#pragma once

#include <optional>
#include <ostream>
#include <string>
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

private:
    std::vector<std::string> words_;
    size_t next_ = 0;
};

bool IsHelp(const std::string& word);
// Prints "qzdev <command>: <message>" and a hint at --help; returns kExitUsage.
int UsageError(std::ostream& err, const std::string& command, const std::string& message);

}  // namespace qzdev::tool
