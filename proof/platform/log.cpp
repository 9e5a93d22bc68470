// The library's logging hook. The miner installs no logger, so the few lines the
// library logs go nowhere; a test may install one to see them.
#include "proof/platform/log.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<LogSink> g_sink{nullptr};
}  // namespace

void set_log_sink(LogSink sink) { g_sink.store(sink); }

void log_message(LogLevel level, const std::string& text) {
  if (LogSink sink = g_sink.load()) sink(level, text.c_str());
}

}  // namespace platform
