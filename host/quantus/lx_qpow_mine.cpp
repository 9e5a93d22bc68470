// Quantus job driver and mock run.
#include "host/quantus/lx_qpow_mine.h"

#include <cstdio>
#include <cstring>

#include "host/lx_state.h"
#include "host/lx_util.h"
#include "host/quantus/miner.h"
#include "host/quantus/simd_avx2.h"

namespace {

constexpr int kSimdAvx2 = 1;
constexpr int kSimdAvxVnni = 6;

int g_qpow_simd = 0;

int name_offset(int extranonce_len) { return extranonce_len <= 28 ? extranonce_len + kQpowThreadSlotBytes : 32; }

}  // namespace

void build_start_nonce(const LxQpowJob* job, const char* worker, std::uint8_t out[kQpowNonceBytes]) {
  std::memset(out, 0, kQpowNonceBytes);
  int len = job->extranonce_len;
  if (len < 0) len = 0;
  if (len > kQpowExtranonceMax) len = kQpowExtranonceMax;
  std::memcpy(out, job->extranonce, static_cast<std::size_t>(len));
  if (g_mock) return;
  const int name_at = name_offset(len);
  if (worker) {
    const std::size_t n = strnlen(worker, kQpowWorkerNameBytes);
    std::memcpy(out + name_at, worker, n);
  }
  std::uint64_t r = 0;
  if (lx_random_u64(&r) != 0) r = 0;
  for (int b = 0; b < kQpowRandomBytes; ++b) {
    out[name_at + kQpowWorkerNameBytes + b] = static_cast<std::uint8_t>(r >> (8 * b));
  }
}

void lx_qpow_set_thread_slot(const LxQpowJob* job, std::uint32_t t, std::uint8_t nonce[kQpowNonceBytes]) {
  int at = job->extranonce_len;
  if (at < 0) at = 0;
  if (at > kQpowExtranonceMax) at = kQpowExtranonceMax;
  for (int b = 0; b < kQpowThreadSlotBytes; ++b) nonce[at + b] = static_cast<std::uint8_t>(t >> (8 * (3 - b)));
}

void lx_qpow_mock_target(double difficulty, std::uint8_t out[kQpowTargetBytes]) {
  std::uint64_t d = 1;
  if (difficulty >= 18446744073709551616.0) {
    d = ~0ULL;
  } else if (difficulty >= 1) {
    d = static_cast<std::uint64_t>(difficulty + 0.5);
    if (d == 0) d = 1;
  }
  // Long division of the 512-bit all-ones value, one byte at a time.
  unsigned __int128 rem = 0;
  for (int i = 0; i < kQpowTargetBytes; ++i) {
    rem = (rem << 8) | 0xff;
    out[i] = static_cast<std::uint8_t>(rem / d);
    rem %= d;
  }
}

int lx_qpow_set_simd_isa(int mode) {
  g_qpow_simd = mode;
  if ((mode == kSimdAvx2 || mode == kSimdAvxVnni) && !qpow::cpu_has_avx2()) {
    std::fprintf(stderr, "[qpow] --simd avx2 requested but this CPU has no AVX2\n");
    return -1;
  }
  return 0;
}

int lx_qpow_simd_isa() { return g_qpow_simd; }

int lx_qpow_nonce_thread_selftest() {
  for (int len = 0; len <= kQpowExtranonceMax; ++len) {
    std::uint8_t a[kQpowNonceBytes] = {}, b[kQpowNonceBytes] = {};
    std::memset(a, 0x5a, static_cast<std::size_t>(len));
    std::memset(b, 0x5a, static_cast<std::size_t>(len));
    LxQpowJob job;
    std::memset(&job, 0, sizeof(job));
    job.extranonce_len = len;
    lx_qpow_set_thread_slot(&job, 0, a);
    lx_qpow_set_thread_slot(&job, 1, b);
    if (std::memcmp(a, b, kQpowNonceBytes) == 0 || std::memcmp(a, b, static_cast<std::size_t>(len)) != 0) return 1;
  }
  return 0;
}
