// Temporary file + rename; see lx_file_replace.h.
#include "host/lx_file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool write_all(int fd, const void* data, std::size_t len) {
  const char* p = static_cast<const char*>(data);
  while (len > 0) {
    const ssize_t put = ::write(fd, p, len);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    len -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

int lx_write_file_replace(const char* path, const void* data, std::size_t len) {
  if (!path || !*path || (!data && len > 0)) {
    errno = EINVAL;
    return -1;
  }
  std::string tmp = std::string(path) + ".tmp.XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return -1;
  // mkstemp creates the file 0600; the diagnostic copies are ordinary files.
  ::fchmod(fd, 0644);
  bool ok = write_all(fd, data, len);
  int saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && ::rename(tmp.c_str(), path) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    errno = saved;
    return -1;
  }
  return 0;
}

int lx_write_file_replace_once(const char* path, const void* data, std::size_t len,
                               const char* what, std::atomic<bool>* reported) {
  if (lx_write_file_replace(path, data, len) == 0) return 0;
  const int err = errno;
  if (reported && !reported->exchange(true))
    std::fprintf(stderr, "%s: %s: %s\n", what ? what : "write", path ? path : "(none)",
                 std::strerror(err));
  return -1;
}
