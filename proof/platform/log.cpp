// The library's logging hook. The miner installs no logger and leaves the maximum level
// off, so the few records the library logs go nowhere; a test may install one to see them.
#include "proof/platform/log.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<LogSink> g_sink{nullptr};
std::atomic<LogLevelFilter> g_max_level{LogLevelFilter::kOff};
}  // namespace

void set_log_sink(LogSink sink) { g_sink.store(sink); }

void set_max_log_level(LogLevelFilter filter) { g_max_level.store(filter); }

LogLevelFilter max_log_level() { return g_max_level.load(); }

bool log_enabled(LogLevel level) {
  return g_sink.load() != nullptr && static_cast<int>(level) <= static_cast<int>(g_max_level.load());
}

bool log_enabled() { return g_sink.load() != nullptr && g_max_level.load() != LogLevelFilter::kOff; }

void log_message(LogLevel level, const std::string& target, const std::string& text) {
  if (!log_enabled(level)) return;
  if (LogSink sink = g_sink.load()) sink(level, target.c_str(), text.c_str());
}

void log_message(LogLevel level, const std::string& text) { log_message(level, "", text); }

}  // namespace platform
