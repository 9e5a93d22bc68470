// Test helper: BLAKE3 of bytes computed by the b3sum command, an implementation
// independent of the code under test. Each call uses its own temporary files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace lx_test {

inline std::string write_temp(const void* data, size_t len) {
  char path[] = "/tmp/lx_b3sum_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t done = 0; done < len;) {
    const ssize_t n = write(fd, p + done, len - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  return path;
}

// Lower-case hex of the first out_len bytes of BLAKE3's output (32 by default, more
// from the extendable output), keyed when key is not null; "" on failure.
inline std::string b3sum_hex(const void* data, size_t len, const uint8_t* key = nullptr, size_t out_len = 32) {
  const std::string data_path = write_temp(data, len);
  const std::string key_path = key ? write_temp(key, 32) : "";
  std::string cmd = "b3sum --no-names --length " + std::to_string(out_len) + " ";
  if (key) cmd += "--keyed < " + key_path + " ";
  cmd += data_path;
  std::string out;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[128];
    while (fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
  }
  unlink(data_path.c_str());
  if (key) unlink(key_path.c_str());
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

inline std::string b3sum_hex(const std::vector<uint8_t>& data, const uint8_t* key = nullptr) {
  return b3sum_hex(data.data(), data.size(), key);
}

inline std::string to_hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

}  // namespace lx_test
