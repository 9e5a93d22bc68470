// Runs the built miner as a child process and captures what it prints, for tests
// at the boundary a user sees. Each call is independent; safe from any thread.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct LxRunResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

namespace lx_test_detail {
inline std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}
}  // namespace lx_test_detail

// env: extra "NAME=value" entries; LX_SIMD and VERO33_ISA are cleared unless given.
inline LxRunResult lx_run_binary(const std::vector<std::string>& args,
                                 const std::vector<std::string>& env = {},
                                 const char* binary = LX_BINARY_PATH) {
  char out_path[] = "/tmp/lx_run_out_XXXXXX";
  char err_path[] = "/tmp/lx_run_err_XXXXXX";
  const int out_fd = mkstemp(out_path);
  const int err_fd = mkstemp(err_path);
  LxRunResult r;
  if (out_fd < 0 || err_fd < 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
    unsetenv("LX_SIMD");
    unsetenv("VERO33_ISA");
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary, argv.data());
    _exit(127);
  }
  int wstatus = 0;
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
    r.status = WEXITSTATUS(wstatus);
  close(out_fd);
  close(err_fd);
  r.out = lx_test_detail::slurp(out_path);
  r.err = lx_test_detail::slurp(err_path);
  unlink(out_path);
  unlink(err_path);
  return r;
}
