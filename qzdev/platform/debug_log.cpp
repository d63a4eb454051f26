/*
 * Formats printf-style diagnostics into one line and hands it to the installed sink or, without
 * one, to standard error. The public loggers differ only in the kind they pass to Emit, which
 * drops unwanted lines before formatting and picks the destination under the sink mutex. An atomic
 * flag mirrors whether a sink is set, so that early test takes no lock.
 */
#include "platform/debug_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace qzdev {

namespace {

// Lines are short; a longer one is cut rather than allocated for.
constexpr size_t kLineLength = 1024;

std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}

DiagnosticSink& Sink() {
    static DiagnosticSink sink;
    return sink;
}

// Read without the lock, so that a debug line nobody takes costs no formatting.
std::atomic<bool> g_sinkSet{false};

bool Wanted(DiagnosticKind kind) {
    return kind == DiagnosticKind::Warning || g_sinkSet.load(std::memory_order_acquire) || DebugEnabled();
}

void Emit(DiagnosticKind kind, const char* format, va_list args) {
    if (!Wanted(kind)) return;
    char line[kLineLength];
    std::vsnprintf(line, sizeof line, format, args);
    std::lock_guard lock(SinkMutex());
    // The sink runs with the mutex held, which keeps lines from overlapping; it must not log or
    // call SetDiagnosticSink itself, as the mutex is not recursive.
    if (const DiagnosticSink& sink = Sink()) {
        sink(kind, line);
        return;
    }
    // The sink may have been removed since Wanted() ran without the lock, so debug lines are
    // tested again.
    if (kind != DiagnosticKind::Warning && !DebugEnabled()) return;
    std::fprintf(stderr, "qzdev: %s\n", line);
}

}  // namespace

bool DebugSettingOn(const char* value) { return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0; }

bool DebugEnabled() {
    // Read once, on the first call; later changes to the environment have no effect.
    static const bool enabled = DebugSettingOn(std::getenv("QZDEV_DEBUG"));
    return enabled;
}

void DebugLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(DiagnosticKind::Problem, format, args);
    va_end(args);
}

void DebugNote(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(DiagnosticKind::Note, format, args);
    va_end(args);
}

void Warn(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(DiagnosticKind::Warning, format, args);
    va_end(args);
}

DiagnosticSink SetDiagnosticSink(DiagnosticSink sink) {
    std::lock_guard lock(SinkMutex());
    g_sinkSet.store(static_cast<bool>(sink), std::memory_order_release);
    return std::exchange(Sink(), std::move(sink));
}

}  // namespace qzdev
