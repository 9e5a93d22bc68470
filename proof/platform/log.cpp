// The library's logging hook. The miner installs no logger, so the few lines the
// library logs go nowhere; a test may install one to see them.
#include "proof/platform/log.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<LogSink> g_sink{nullptr};
}  // namespace

void set_log_sink(LogSink sink) { g_sink.store(sink); }

bool log_enabled() { return g_sink.load() != nullptr; }

void log_message(LogLevel level, const std::string& text) { log_message(level, "", text); }

void log_message(LogLevel level, const char* target, const std::string& text) {
  if (LogSink sink = g_sink.load()) sink(level, target, text.c_str());
}

}  // namespace platform
