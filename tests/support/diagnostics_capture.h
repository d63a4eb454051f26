// Takes the library's diagnostic lines while it lives, so that a test can
// assert the reason for a failure, and fails the test on any problem or
// warning line that it was not told to expect.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/debug_log.h"

namespace qzdev::test {

class DiagnosticsCapture {
public:
    struct Line {
        DiagnosticKind kind;
        std::string text;
    };

    DiagnosticsCapture();
    // Restores the previous sink, then fails the test for each problem or
    // warning line that no expectation covers.
    ~DiagnosticsCapture();
    DiagnosticsCapture(const DiagnosticsCapture&) = delete;
    DiagnosticsCapture& operator=(const DiagnosticsCapture&) = delete;

    // Lines containing `fragment` are expected (any number of them).
    void Expect(std::string fragment);
    // True when some line so far contains `fragment`.
    bool Saw(const std::string& fragment) const;
    std::vector<Line> Lines() const;
    // Fails the test for the unexpected lines so far and forgets all lines.
    void CheckAndClear();

private:
    void Take(DiagnosticKind kind, std::string_view text);
    bool Expected(const std::string& text) const;

    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    std::vector<std::string> expected_;
    DiagnosticSink previous_;
};

}  // namespace qzdev::test
