// Test helper: BLAKE3 values from the b3sum command, an independent
// implementation, so tests never check the hasher against itself.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lx_test {

inline std::string write_temp(const void* data, size_t len) {
  char path[] = "/tmp/lx_b3sum_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < len) {
    const ssize_t n = write(fd, p + done, len - done);
    if (n <= 0) throw std::runtime_error("write failed");
    done += static_cast<size_t>(n);
  }
  close(fd);
  return path;
}

// Hex of BLAKE3 (keyed when a key is given) of `data`, as b3sum prints it.
inline std::string b3sum_hex(const std::vector<uint8_t>& data,
                             const std::optional<std::array<uint8_t, 32>>& key = std::nullopt) {
  const std::string data_path = write_temp(data.data(), data.size());
  std::string cmd = "b3sum --no-names ";
  std::string key_path;
  if (key) {
    key_path = write_temp(key->data(), key->size());
    cmd += "--keyed " + data_path + " < " + key_path;
  } else {
    cmd += data_path;
  }
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run b3sum");
  char buf[128] = {};
  const size_t n = fread(buf, 1, sizeof(buf) - 1, pipe);
  pclose(pipe);
  std::remove(data_path.c_str());
  if (!key_path.empty()) std::remove(key_path.c_str());
  std::string hex(buf, n);
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
  return hex;
}

template <size_t N>
std::string to_hex(const std::array<uint8_t, N>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// Deterministic test bytes (splitmix64 stream).
inline std::vector<uint8_t> test_bytes(size_t len, uint64_t seed) {
  std::vector<uint8_t> out(len);
  uint64_t x = seed;
  for (size_t i = 0; i < len; ++i) {
    if (i % 8 == 0) {
      x += 0x9E3779B97F4A7C15ull;
    }
    uint64_t z = x + i / 8;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    out[i] = static_cast<uint8_t>(z >> (8 * (i % 8)));
  }
  return out;
}

}  // namespace lx_test
