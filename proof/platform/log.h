// A logging facade with levels and a target text per record (the module a line comes
// from, e.g. "snark::util::timing"). No sink is installed and the maximum level is off by
// default: records are dropped. Thread-safe: the sink pointer and the maximum level are
// atomics; a sink must itself be thread-safe.
#pragma once

#include <string>

namespace platform {

// Ordered by verbosity: a higher number is more verbose.
enum class LogLevel : int { kError = 1, kWarn = 2, kInfo = 3, kDebug = 4, kTrace = 5 };

// The most verbose level that is let through; kOff lets nothing through.
enum class LogLevelFilter : int { kOff = 0, kError = 1, kWarn = 2, kInfo = 3, kDebug = 4, kTrace = 5 };

// Receives the level, the target ("" when the caller names none) and the text.
using LogSink = void (*)(LogLevel level, const char* target, const char* text);

void set_log_sink(LogSink sink);
void set_max_log_level(LogLevelFilter filter);
LogLevelFilter max_log_level();

// True when a record at `level` would reach a sink: one is installed and the level passes
// the maximum. Callers may skip building a costly message otherwise.
bool log_enabled(LogLevel level);
// True when a record at some level would reach a sink.
bool log_enabled();

// Hands the record to the sink when the level is enabled.
void log_message(LogLevel level, const std::string& target, const std::string& text);
void log_message(LogLevel level, const std::string& text);

}  // namespace platform
