// libFuzzer target: any byte stream a pool can send is framed as the reader
// frames it, and every cut message is dispatched as the reader dispatches it,
// idle and while a job is mined. Nothing may crash, and the inbox, the pending
// job and the difficulty keep their promises.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/lx_job_ctrl.h"
#include "host/lx_json_frame.h"
#include "host/lx_pool.h"
#include "host/lx_stratum.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  // The pearl dialect alone, as a pearl session installs it (no quantus hook).
  static const bool installed =
      (lx_pool_set_handlers(LxPoolHandlers{pool_dispatch_line, lx_pool_job_key_of}), true);
  (void)installed;
  if (size == 0) return 0;
  const bool mining = data[0] & 1;
  if (mining) lx_job_mine_begin("fuzz:0000000000000000");
  std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t pos = 0;
  while (pos < stream.size()) {
    const size_t brace = stream.find('{', pos);
    if (brace == std::string::npos) break;
    size_t len = 0;
    const int framed = lx_json_object_length(stream.data() + brace, stream.size() - brace, &len);
    if (framed != 1) break;
    check(len >= 2 && brace + len <= stream.size());
    const std::string msg = stream.substr(brace, len);
    pool_dispatch_line(msg.c_str());
    (void)lx_json_top_value(msg.c_str(), "method");
    pos = brace + len;
  }
  static char line[kNetBufSize];
  while (lx_pool_wait_line(line, sizeof line, 0) == 1) check(std::strlen(line) < sizeof line);
  LxPearlJob job;
  if (lx_pool_take_pending_job(&job)) {
    check(std::memchr(job.job_id, 0, sizeof job.job_id) != nullptr);
    check(std::memchr(job.key, 0, sizeof job.key) != nullptr);
  }
  check(lx_pool_difficulty() > 0);
  lx_job_mine_end();
  return 0;
}
