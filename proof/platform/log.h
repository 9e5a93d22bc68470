// A logging facade with levels and targets (the module a line comes from, e.g.
// "snark::fri::reduction_strategies"). No sink is installed by default; messages are
// dropped. Thread-safe: the sink pointer is atomic, and a sink must itself be thread-safe.
#pragma once

#include <string>

namespace platform {

enum class LogLevel { kTrace, kDebug, kInfo, kWarn, kError };
// Receives the level, the target ("" when the caller names none) and the text.
using LogSink = void (*)(LogLevel, const char* target, const char* text);

void set_log_sink(LogSink sink);
// True when a sink is installed: callers may skip building a costly message otherwise.
bool log_enabled();
void log_message(LogLevel level, const std::string& text);
void log_message(LogLevel level, const char* target, const std::string& text);

}  // namespace platform
