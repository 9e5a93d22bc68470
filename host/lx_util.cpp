// Shared host helpers; see lx_util.h.
#include "host/lx_util.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace {

bool is_json_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Position of the closing quote of the string whose opening quote is at s, or
// nullptr when the text ends inside it (a backslash takes the next byte along).
const char* string_end(const char* s) {
  for (const char* p = s + 1;; ++p) {
    if (*p == '\0') return nullptr;
    if (*p == '\\') {
      if (*++p == '\0') return nullptr;
      continue;
    }
    if (*p == '"') return p;
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads exactly len bytes of /dev/urandom, opened for this call alone.
bool read_urandom(void* buf, std::size_t len) {
  std::FILE* f = std::fopen("/dev/urandom", "rb");
  if (!f) return false;
  std::size_t got = std::fread(buf, 1, len, f);
  std::fclose(f);
  return got == len;
}

}  // namespace

const char* lx_json_value(const char* text, const char* key) {
  if (!text || !key || !*key) return nullptr;
  const std::size_t key_len = std::strlen(key);
  const char* p = text;
  while (*p) {
    if (*p != '"') {
      ++p;
      continue;
    }
    const char* close = string_end(p);
    if (!close) return nullptr;
    const char* after = close + 1;
    while (is_json_blank(*after)) ++after;
    const std::size_t len = static_cast<std::size_t>(close - (p + 1));
    // Only a string followed by a colon is a key; its raw bytes must equal the key.
    if (*after == ':' && len == key_len && std::memcmp(p + 1, key, key_len) == 0) {
      const char* value = after + 1;
      while (is_json_blank(*value)) ++value;
      return value;
    }
    // Resume after the closing quote, so a string's text is never searched for keys.
    p = close + 1;
  }
  return nullptr;
}

int lx_json_str(const char* text, const char* key, char* out, int cap) {
  if (!out || cap <= 0) return 0;
  out[0] = '\0';
  const char* v = lx_json_value(text, key);
  if (!v || *v != '"') return 0;
  int n = 0;
  for (const char* p = v + 1;; ++p) {
    char c = *p;
    if (c == '\0') break;
    if (c == '"') {
      out[n] = '\0';
      return 1;
    }
    if (c == '\\') {
      char e = *++p;
      if (e != '"' && e != '/' && e != '\\') break;
      c = e;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      break;
    }
    if (n >= cap - 1) break;  // no truncation: too long fails
    out[n++] = c;
  }
  out[0] = '\0';
  return 0;
}

double lx_json_num(const char* text, const char* key) {
  const char* v = lx_json_value(text, key);
  if (!v) return 0.0;
  char* end = nullptr;
  double d = std::strtod(v, &end);
  if (end == v || !std::isfinite(d)) return 0.0;
  return d;
}

std::string lx_json_escape(const char* text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  if (!text) return out;
  for (const char* p = text; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      out += "\\u00";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

void lx_bin_to_hex(const void* data, std::size_t n, char* out) {
  static const char kDigits[] = "0123456789abcdef";
  const auto* b = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = kDigits[b[i] >> 4];
    out[2 * i + 1] = kDigits[b[i] & 0x0F];
  }
  out[2 * n] = '\0';
}

int lx_hex_to_bytes(const char* hex, void* out, int cap) {
  if (!out || !hex || cap < 0) return 0;
  const std::size_t len = std::strlen(hex);
  if (len == 0 || len % 2 != 0 || static_cast<std::size_t>(cap) < len / 2 ||
      len / 2 > static_cast<std::size_t>(INT_MAX))
    return 0;
  auto* b = static_cast<unsigned char*>(out);
  for (std::size_t i = 0; i < len / 2; ++i) {
    int hi = hex_digit(hex[2 * i]);
    int lo = hex_digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return 0;
    b[i] = static_cast<unsigned char>((hi << 4) | lo);
  }
  return static_cast<int>(len / 2);
}

void lx_init_workdir() {
  ssize_t n = readlink("/proc/self/exe", g_workdir, kWorkdirCap - 1);
  if (n >= 0) {
    g_workdir[n] = '\0';
    // An executable in the root directory leaves the empty string.
    if (char* slash = std::strrchr(g_workdir, '/')) *slash = '\0';
    return;
  }
  if (!getcwd(g_workdir, kWorkdirCap)) std::strcpy(g_workdir, ".");
}

void lx_path_abs(char* path, std::size_t cap) {
  if (!path || !*path || cap == 0) return;
  char* resolved = realpath(path, nullptr);
  if (!resolved) return;
  lx_copy_setting(path, cap, resolved);
  std::free(resolved);
}

void lx_path_to_posix(char* path) {
  if (!path) return;
  for (char* p = path; *p; ++p)
    if (*p == '\\') *p = '/';
}

int lx_file_exists(const char* path) {
  if (!path) return 0;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  std::fclose(f);
  return 1;
}

int lx_read_file_bin(const char* path, void* buf, std::size_t len) {
  if (!path || (!buf && len > 0)) return 0;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  std::size_t got = len ? std::fread(buf, 1, len, f) : 0;
  std::fclose(f);
  return got == len ? 1 : 0;
}

int lx_read_file_text(const char* path, char* buf, int cap) {
  if (!path || !buf || cap <= 0) return 0;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  const std::size_t max = static_cast<std::size_t>(cap - 1);
  std::size_t got = max ? std::fread(buf, 1, max, f) : 0;
  buf[got] = '\0';
  bool too_large = got == max && std::fgetc(f) != EOF;
  std::fclose(f);
  if (too_large) {
    buf[0] = '\0';
    return 0;
  }
  while (got > 0 && (buf[got - 1] == '\n' || buf[got - 1] == '\r' || buf[got - 1] == ' '))
    buf[--got] = '\0';
  return got > 0 ? 1 : 0;
}

int lx_write_file_bin(const char* path, const void* data, std::size_t len) {
  if (!path || (!data && len > 0)) return 0;
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return 0;
  std::size_t put = len ? std::fwrite(data, 1, len, f) : 0;
  bool closed = std::fclose(f) == 0;
  return put == len && closed ? 1 : 0;
}

int lx_write_file_atomic(const char* path, const void* data, std::size_t len) {
  if (!path || !*path) return 0;
  char tmp[kWorkdirCap + 32];
  if (std::snprintf(tmp, sizeof tmp, "%s.tmp%ld", path, static_cast<long>(getpid())) >=
      static_cast<int>(sizeof tmp)) {
    return 0;
  }
  if (!lx_write_file_bin(tmp, data, len)) {
    std::remove(tmp);
    return 0;
  }
  if (std::rename(tmp, path) != 0) {
    std::remove(tmp);
    return 0;
  }
  return 1;
}

int lx_random_bytes(void* buf, std::size_t len) {
  if (!buf || len == 0) return -1;
  return read_urandom(buf, len) ? 0 : -1;
}

int lx_random_u64(uint64_t* out) {
  if (!out) return -1;
  uint64_t v = 0;
  if (!read_urandom(&v, sizeof v)) return -1;
  *out = v ? v : 1;
  return 0;
}

double lx_now_sec() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
}

int lx_send_all(int sock, const void* data, std::size_t len) {
  const auto* p = static_cast<const char*>(data);
  while (len > 0) {
    // MSG_NOSIGNAL: a closed peer gives EPIPE here instead of killing the process.
    ssize_t sent = send(sock, p, len, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;  // a signal is no send failure
    if (sent <= 0) {
      std::perror("send");
      return 0;
    }
    p += sent;
    len -= static_cast<std::size_t>(sent);
  }
  return 1;
}

int lx_send_json(int sock, const char* text) {
  if (!text || !*text) return 0;
  // Text and newline leave in one send: a separate one-byte send of the newline
  // would wait for the acknowledgement of the text and reach the pool late.
  const std::size_t len = std::strlen(text);
  std::unique_ptr<char[]> line(new (std::nothrow) char[len + 1]);
  if (!line) {
    std::fprintf(stderr, "send: out of memory for a %zu-byte message\n", len + 1);
    return 0;
  }
  std::memcpy(line.get(), text, len);
  line[len] = '\n';
  return lx_send_all(sock, line.get(), len + 1);
}
