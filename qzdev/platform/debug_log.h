// The library's diagnostics beyond the trace lines, all through one sink.
//
// - DebugLog: why something failed (a node that cannot be opened, a
//   descriptor rejected at a byte). DebugNote: what the library chose (the
//   source of device events). Both reach standard error only while the
//   environment variable QZDEV_DEBUG is set to something other than "" or "0".
// - Warn: a setting or input the user gave that the library cannot use;
//   always written.
//
// A program (a test above all) may take every line itself with
// SetDiagnosticSink; its sink then receives the debug lines too, whatever
// QZDEV_DEBUG says, so that a test can assert the reason for a failure.
#pragma once

#include <functional>
#include <string_view>

namespace qzdev {

enum class DiagnosticKind { Note, Problem, Warning };

// One line, without the "qzdev: " prefix and the newline. Called on any
// thread, one line at a time.
using DiagnosticSink = std::function<void(DiagnosticKind, std::string_view line)>;

// True when QZDEV_DEBUG asks for the debug lines on standard error.
bool DebugEnabled();
// True when QZDEV_DEBUG's value switches them on: set, and neither "" nor "0".
bool DebugSettingOn(const char* value);

// MinGW's printf archetype is the Microsoft runtime's, which lacks %zu; the
// library's stdio is MinGW's own, which has it.
#if defined(__MINGW32__)
#define QZDEV_PRINTF_FORMAT(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define QZDEV_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#endif

void DebugLog(const char* format, ...) QZDEV_PRINTF_FORMAT(1, 2);
void DebugNote(const char* format, ...) QZDEV_PRINTF_FORMAT(1, 2);
void Warn(const char* format, ...) QZDEV_PRINTF_FORMAT(1, 2);

// Sends every line to `sink` instead of standard error; an empty sink
// restores standard error. Returns the sink it replaces.
DiagnosticSink SetDiagnosticSink(DiagnosticSink sink);

}  // namespace qzdev
