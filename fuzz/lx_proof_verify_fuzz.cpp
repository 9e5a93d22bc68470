// libFuzzer target: any bytes through lx_proof_verify must give 0 or -1 with a
// NUL-terminated text, never a crash, a leak or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_input.h"
#include "proof/ffi/lx_proof.h"
#include "proof/platform/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  std::string text;
  if (control & lx_fuzz::kRawText) {
    text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  } else {
    text = platform::base64::encode(data + 1, size - 1);
  }
  const auto& header = lx_fuzz::header();
  const auto target = lx_fuzz::pool_target(control);
  char err[256];
  std::memset(err, 0x7F, sizeof err);
  const int32_t rc = lx_proof_verify(header.data(), header.size(), text.data(), text.size(), target.data(),
                                     lx_fuzz::cert_version(control), err, sizeof err);
  if (rc != 0 && rc != -1) std::abort();
  if (rc == -1 && std::memchr(err, '\0', sizeof err) == nullptr) std::abort();
  return 0;
}
