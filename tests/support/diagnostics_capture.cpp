/*
 * Collects diagnostic lines under a mutex and judges them only at a check, so an expectation may
 * be added after the line it covers. The sink installed at construction feeds the list;
 * destruction runs the last check.
 */
#include "support/diagnostics_capture.h"

#include <gtest/gtest.h>

namespace qzdev::test {

namespace {
const char* KindName(DiagnosticKind kind) {
    switch (kind) {
    case DiagnosticKind::Note: return "note";
    case DiagnosticKind::Problem: return "problem";
    case DiagnosticKind::Warning: return "warning";
    }
    return "?";
}
}  // namespace

// previous_ is declared last, so the mutex and both lists already exist when the sink can first
// call Take.
DiagnosticsCapture::DiagnosticsCapture()
    : previous_(SetDiagnosticSink([this](DiagnosticKind kind, std::string_view text) { Take(kind, text); })) {}

DiagnosticsCapture::~DiagnosticsCapture() {
    SetDiagnosticSink(std::move(previous_));
    CheckAndClear();
}

void DiagnosticsCapture::Take(DiagnosticKind kind, std::string_view text) {
    std::lock_guard lock(mutex_);
    lines_.push_back({kind, std::string(text)});
}

void DiagnosticsCapture::Expect(std::string fragment) {
    std::lock_guard lock(mutex_);
    expected_.push_back(std::move(fragment));
}

// Takes no lock: the caller must already hold mutex_, which is not recursive.
bool DiagnosticsCapture::Expected(const std::string& text) const {
    for (const std::string& fragment : expected_)
        if (text.find(fragment) != std::string::npos) return true;
    return false;
}

bool DiagnosticsCapture::Saw(const std::string& fragment) const {
    std::lock_guard lock(mutex_);
    for (const Line& line : lines_)
        if (line.text.find(fragment) != std::string::npos) return true;
    return false;
}

std::vector<DiagnosticsCapture::Line> DiagnosticsCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void DiagnosticsCapture::CheckAndClear() {
    std::vector<Line> lines;
    {
        std::lock_guard lock(mutex_);
        // Empties lines_ but leaves expected_, so expectations also cover lines after this check;
        // one that matched nothing is no failure.
        lines.swap(lines_);
        for (const Line& line : lines)
            if (line.kind != DiagnosticKind::Note && !Expected(line.text))
                ADD_FAILURE() << "unexpected diagnostic (" << KindName(line.kind) << "): " << line.text;
    }
}

}  // namespace qzdev::test
