// A logging facade with levels and a target text per record (the namespace that logs).
// No sink is installed and the maximum level is off by default: records are dropped.
// Thread-safe: the sink pointer and the maximum level are atomics; a sink must itself
// be thread-safe.
#pragma once

#include <string>

namespace platform {

// Ordered by verbosity: a higher number is more verbose.
enum class LogLevel : int { kError = 1, kWarn = 2, kInfo = 3, kDebug = 4, kTrace = 5 };

// The most verbose level that is let through; kOff lets nothing through.
enum class LogLevelFilter : int { kOff = 0, kError = 1, kWarn = 2, kInfo = 3, kDebug = 4, kTrace = 5 };

// The target of records logged without one.
inline constexpr const char* kDefaultLogTarget = "lumivex";

using LogSink = void (*)(LogLevel level, const char* target, const char* text);

void set_log_sink(LogSink sink);
void set_max_log_level(LogLevelFilter filter);
LogLevelFilter max_log_level();

// True when a record at `level` passes the maximum level (a sink need not be installed).
bool log_enabled(LogLevel level);

// Hands the record to the sink when one is installed and the level is enabled.
void log_message(LogLevel level, const std::string& target, const std::string& text);
void log_message(LogLevel level, const std::string& text);

}  // namespace platform
