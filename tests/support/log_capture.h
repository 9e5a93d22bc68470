// Captures the proof library's log records for a test: while a LogCapture lives, the
// maximum level is the one it was given and every record lands in its list. One capture
// at a time; records from any thread are kept under a lock.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "proof/platform/log.h"

namespace lx_test {

struct LogRecord {
  platform::LogLevel level;
  std::string target;
  std::string text;
  bool operator==(const LogRecord&) const = default;
};

class LogCapture {
 public:
  explicit LogCapture(platform::LogLevelFilter max_level = platform::LogLevelFilter::kTrace)
      : previous_level_(platform::max_log_level()) {
    std::lock_guard<std::mutex> lock(mutex());
    store().clear();
    platform::set_max_log_level(max_level);
    platform::set_log_sink(&LogCapture::sink);
  }
  ~LogCapture() {
    platform::set_log_sink(nullptr);
    platform::set_max_log_level(previous_level_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogRecord> records() const {
    std::lock_guard<std::mutex> lock(mutex());
    return store();
  }
  // The texts only, in logging order.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const LogRecord& r : records()) out.push_back(r.text);
    return out;
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<LogRecord>& store() {
    static std::vector<LogRecord> records;  // guarded by mutex()
    return records;
  }
  static void sink(platform::LogLevel level, const char* target, const char* text) {
    std::lock_guard<std::mutex> lock(mutex());
    store().push_back({level, target, text});
  }

  platform::LogLevelFilter previous_level_;
};

}  // namespace lx_test
