// The start-nonce layout and the thread slots for every extranonce length.
#include "host/quantus/lx_qpow_share.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/lx_state.h"

namespace {

LxQpowJob job_with_extranonce(int len) {
  LxQpowJob job;
  std::memset(&job, 0, sizeof(job));
  job.extranonce_len = len;
  for (int i = 0; i < len; ++i) job.extranonce[i] = static_cast<std::uint8_t>(0xe0 + i);
  return job;
}

TEST(QpowNonceLayout, EveryExtranonceLength) {
  g_mock = 0;
  const char* worker = "worker-name-longer-than-16";
  for (int len = 0; len <= 32; ++len) {
    const LxQpowJob job = job_with_extranonce(len);
    std::uint8_t a[64], b[64];
    build_start_nonce(&job, worker, a);
    build_start_nonce(&job, worker, b);
    const int name_at = len <= 28 ? len + 4 : 32;
    for (int i = 0; i < len; ++i) ASSERT_EQ(a[i], job.extranonce[i]) << len;
    if (len <= 28) {
      for (int i = len; i < len + 4; ++i) EXPECT_EQ(a[i], 0) << len;
    }
    EXPECT_EQ(0, std::memcmp(a + name_at, worker, 16)) << len;
    // The random part differs between two builds (8 bytes from the OS).
    EXPECT_NE(0, std::memcmp(a + name_at + 16, b + name_at + 16, 8)) << len;
    for (int i = name_at + 24; i < 64; ++i) EXPECT_EQ(a[i], 0) << len << "/" << i;
    // The OpenCL driver's zero slot replaces name bytes for long extranonces.
    lx_qpow_set_thread_slot(&job, 0, a);
    for (int i = len; i < len + 4; ++i) EXPECT_EQ(a[i], 0) << len;
  }
}

TEST(QpowNonceLayout, ShortWorkerMockAndSlots) {
  g_mock = 0;
  const LxQpowJob job = job_with_extranonce(4);
  std::uint8_t n[64];
  build_start_nonce(&job, "abc", n);
  EXPECT_EQ(0, std::memcmp(n + 8, "abc", 3));
  for (int i = 11; i < 24; ++i) EXPECT_EQ(n[i], 0);
  lx_qpow_set_thread_slot(&job, 0x01020304, n);
  EXPECT_EQ(0, std::memcmp(n + 4, "\x01\x02\x03\x04", 4));
  g_mock = 1;
  build_start_nonce(&job, "abc", n);
  for (int i = 4; i < 64; ++i) EXPECT_EQ(n[i], 0);
  g_mock = 0;
  EXPECT_EQ(lx_qpow_nonce_thread_selftest(), 0);
}

}  // namespace
