// The nonce layout, the share callbacks and the mock outcome of quantus mining;
// see lx_qpow_share.h.
#include "host/quantus/lx_qpow_share.h"

#include <cstdio>
#include <cstring>

#include "host/lx_pool.h"
#include "host/lx_state.h"
#include "host/lx_stratum.h"
#include "host/lx_util.h"
#include "host/quantus/miner.h"

namespace {

// Nonce, hash and target are 64 bytes each, so one size of 129 characters (128 digits and the
// terminator) fits all three texts.
constexpr int kNonceHexCap = 2 * kQpowNonceBytes + 1;

int g_qpow_mock_outcome = 0;

// Where the worker name starts: after the extranonce and the thread slot, or at
// byte 32 when the extranonce leaves no room for both.
int name_offset(int extranonce_len) {
  // A 28-byte extranonce puts the slot in bytes 28..31 and the name at 32; longer ones keep 32, so
  // name and random bytes end at byte 55 at the latest.
  return extranonce_len <= 28 ? extranonce_len + kQpowThreadSlotBytes : 32;
}

}  // namespace

void build_start_nonce(const LxQpowJob* job, const char* worker, std::uint8_t out[kQpowNonceBytes]) {
  std::memset(out, 0, kQpowNonceBytes);
  int len = job->extranonce_len;
  if (len < 0) len = 0;
  if (len > kQpowExtranonceMax) len = kQpowExtranonceMax;
  std::memcpy(out, job->extranonce, static_cast<std::size_t>(len));
  // Mock runs stop here, so their start depends on the job alone and a repeat searches the same
  // nonces.
  if (g_mock) return;
  const int name_at = name_offset(len);
  if (worker) {
    // At most 16 bytes and no terminator are copied; a shorter name keeps the zeros from the
    // memset.
    const std::size_t n = strnlen(worker, kQpowWorkerNameBytes);
    std::memcpy(out + name_at, worker, n);
  }
  std::uint64_t r = 0;
  // Without a random number the nonce is still usable, but runs with the same extranonce and
  // worker name then start at the same place.
  if (lx_random_u64(&r) != 0) r = 0;
  for (int b = 0; b < kQpowRandomBytes; ++b) {
    out[name_at + kQpowWorkerNameBytes + b] = static_cast<std::uint8_t>(r >> (8 * b));
  }
}

// Must run after build_start_nonce, which clears the whole nonce. Thread 258 gives the slot bytes
// 0, 0, 1, 2.
void lx_qpow_set_thread_slot(const LxQpowJob* job, std::uint32_t t, std::uint8_t nonce[kQpowNonceBytes]) {
  int at = job->extranonce_len;
  if (at < 0) at = 0;
  if (at > kQpowExtranonceMax) at = kQpowExtranonceMax;
  for (int b = 0; b < kQpowThreadSlotBytes; ++b) nonce[at + b] = static_cast<std::uint8_t>(t >> (8 * (3 - b)));
}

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
    // Slots 0 and 1 must make the nonces differ, but not within the extranonce, which the threads
    // share.
    if (std::memcmp(a, b, kQpowNonceBytes) == 0 || std::memcmp(a, b, static_cast<std::size_t>(len)) != 0) return 1;
  }
  return 0;
}

void submit_qpow_share(const LxQpowJob* job, LxPoolConn conn, int* request_id, const std::uint8_t nonce[kQpowNonceBytes],
                       int thread) {
  if (g_dry_run) {
    char hex[kNonceHexCap];
    lx_bin_to_hex(nonce, kQpowNonceBytes, hex);
    std::printf("[qpow] dry-run share nonce=%s (tid=%d)\n", hex, thread);
    std::fflush(stdout);
    return;
  }
  if (conn.sock < 0 || !request_id) return;
  // The id is used up even when the send fails, so the next share gets a new one.
  const int id = (*request_id)++;
  if (lx_qpow_pool_send_submit(conn, id, job->job_id, nonce)) {
    lx_pool_log_share_submit_outcome();
  } else {
    std::printf("[qpow] submit send failed\n");
    std::fflush(stdout);
  }
}

// Hashes the nonce again with the scalar code, so the check does not rest on a hash reported by
// the search. Only the first share is examined; later calls return 1 at once until
// lx_qpow_reset_mock_outcome.
int on_qpow_share_found(const LxQpowJob* job, const std::uint8_t nonce[kQpowNonceBytes], int thread) {
  if (g_qpow_mock_outcome != 0) return 1;
  std::uint8_t hash[qpow::kHashBytes];
  qpow::get_nonce_hash(job->mining_hash, nonce, hash);
  char nonce_hex[kNonceHexCap], hash_hex[kNonceHexCap], target_hex[kNonceHexCap];
  lx_bin_to_hex(nonce, kQpowNonceBytes, nonce_hex);
  lx_bin_to_hex(hash, qpow::kHashBytes, hash_hex);
  lx_bin_to_hex(job->target, kQpowTargetBytes, target_hex);
  std::printf("[mock] first share nonce=%s (tid=%d)\n[mock] hash=%s\n[mock] target=%s\n", nonce_hex, thread, hash_hex,
              target_hex);
  std::fflush(stdout);
  if (qpow::is_share(hash, job->target)) {
    g_qpow_mock_outcome = 1;
    std::printf("[mock] Poseidon2 verify OK (hash < target)\n");
    std::fflush(stdout);
  } else {
    // A failure decides the run too: the return value is 1 either way and the verdict is read
    // through lx_qpow_mock_outcome.
    g_qpow_mock_outcome = -2;
    std::fprintf(stderr, "[mock] FAIL: hash does not meet target\n");
  }
  return 1;
}

int lx_qpow_mock_outcome() { return g_qpow_mock_outcome; }
void lx_qpow_reset_mock_outcome() { g_qpow_mock_outcome = 0; }
