// A logging facade with levels. No sink is installed by default; messages are dropped.
// Thread-safe: the sink pointer is atomic, and a sink must itself be thread-safe.
#pragma once

#include <string>

namespace platform {

enum class LogLevel { kTrace, kDebug, kInfo, kWarn, kError };
using LogSink = void (*)(LogLevel, const char*);

void set_log_sink(LogSink sink);
void log_message(LogLevel level, const std::string& text);

}  // namespace platform
