// ctest-labels: device
// The quantus OpenCL worker on the real device (PoCL on this machine): every
// device share is checked against the host hash, over launch shapes that
// exercise the dispatch rounding, the byte-31 clamp and several shares in one
// launch.
#include "host/quantus/lx_qpow_opencl_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "host/lx_job_ctrl.h"
#include "host/quantus/miner.h"
#include "tests/support/device_skip.h"

namespace {

using Bytes64 = std::array<std::uint8_t, 64>;

class QpowOpenClWorker : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const int device = 0;
    ready_ = lx_qpow_opencl_worker_init(&device, 1) == 0;
  }
  static void TearDownTestSuite() { lx_qpow_opencl_worker_shutdown(); }
  // Rebuilds the kernel with `lanes` nonces per work item (0: the default).
  static bool rebuild(int lanes) {
    lx_qpow_opencl_worker_force_lanes(lanes);
    const int device = 0;
    testing::internal::CaptureStdout();
    const bool ok = lx_qpow_opencl_worker_init(&device, 1) == 0;
    testing::internal::GetCapturedStdout();
    lx_qpow_opencl_worker_force_lanes(0);
    return ok;
  }
  void SetUp() override {
    if (!ready_) LX_SKIP_WITHOUT_DEVICE("no OpenCL device");
    lx_qpow_opencl_worker_set_batch_size(0);
  }
  static bool ready_;
};
bool QpowOpenClWorker::ready_ = false;

Bytes64 hash_of(const std::uint8_t* mh, const Bytes64& nonce) {
  Bytes64 h;
  qpow::get_nonce_hash(mh, nonce.data(), h.data());
  return h;
}

// Big-endian +1 of a 64-byte value (no wrap in these tests).
Bytes64 plus_one(Bytes64 v) {
  for (int i = 63; i >= 0; --i) {
    if (++v[i] != 0) break;
  }
  return v;
}

TEST(QpowOpenClWorkerRefusals, BeforeInitAndBadArguments) {
  std::uint8_t mh[32] = {}, target[64] = {}, start[64] = {}, fn[64], fh[64];
  std::uint64_t hashes = 77;
  lx_qpow_opencl_worker_shutdown();
  EXPECT_EQ(lx_qpow_opencl_worker_is_ready(), 0);
  EXPECT_EQ(lx_qpow_opencl_worker_search(mh, target, start, 10, fn, fh, &hashes), -2);
  EXPECT_EQ(hashes, 77u);
  lx_qpow_opencl_worker_set_batch_size(0);
  EXPECT_EQ(lx_qpow_opencl_worker_batch_size(), kQpowDefaultBatch);
  lx_qpow_opencl_worker_set_batch_size(-5);
  EXPECT_EQ(lx_qpow_opencl_worker_batch_size(), 1u);
  lx_qpow_opencl_worker_set_batch_size(0);
}

TEST_F(QpowOpenClWorker, CountZeroAndCancelBeforeTheFirstLaunch) {
  std::uint8_t mh[32] = {}, target[64], start[64] = {}, fn[64], fh[64];
  std::memset(target, 0xff, 64);
  std::uint64_t hashes = 5;
  EXPECT_EQ(lx_qpow_opencl_worker_search(mh, target, start, 0, fn, fh, &hashes), -2);
  EXPECT_EQ(hashes, 5u);
  lx_job_mine_begin("cancel-test:0000");
  lx_job_request_cancel();
  EXPECT_EQ(lx_qpow_opencl_worker_search(mh, target, start, 1000, fn, fh, &hashes), -1);
  EXPECT_EQ(hashes, 0u);
  lx_job_mine_end();
}

struct LaunchCase {
  const char* name;
  std::uint8_t tail_fill;  // nonce bytes 32..62
  std::uint8_t last;       // nonce byte 63
  int count;
  int batch;
  int rank;  // the target is one above the rank-th lowest hash (0 = lowest)
};

// The device must report the lowest nonce whose hash is below the target; with
// rank r there are r + 1 qualifying nonces and the earliest of them wins. Every
// kernel shape (default, one and four nonces per work item) is checked.
TEST_F(QpowOpenClWorker, ReportsTheEarliestShareOfHostComputedHashes) {
  const LaunchCase cases[] = {
      {"single nonce", 0x00, 0x00, 1, 0, 0},
      {"255 nonces", 0x00, 0x00, 255, 0, 0},
      {"257 nonces", 0x11, 0x22, 257, 0, 0},
      {"300 nonces, several shares", 0x00, 0x00, 300, 0, 7},
      {"across byte-31 carry", 0xff, 0xf0, 300, 0, 0},
      {"carry, several shares", 0xff, 0xf0, 300, 0, 12},
      {"near 32-bit word carry", 0x00, 0xff, 600, 0, 3},
      {"small batches", 0x00, 0x00, 700, 256, 5},
  };
  for (int lanes : {0, 1, 4}) {
    ASSERT_TRUE(rebuild(lanes)) << lanes;
    for (const LaunchCase& c : cases) {
      std::uint8_t mh[32];
      for (int i = 0; i < 32; ++i) mh[i] = static_cast<std::uint8_t>(i * 11 + c.count);
      Bytes64 start{};
      for (int i = 0; i < 32; ++i) start[i] = static_cast<std::uint8_t>(0x40 + i);
      std::fill(start.begin() + 32, start.begin() + 63, c.tail_fill);
      if (c.tail_fill == 0x00 && c.last == 0xff) std::fill(start.begin() + 56, start.begin() + 63, 0xff);
      start[63] = c.last;
      std::vector<Bytes64> nonces, hashes;
      Bytes64 n = start;
      for (int i = 0; i < c.count; ++i) {
        nonces.push_back(n);
        hashes.push_back(hash_of(mh, n));
        qpow::nonce_increment(n.data());
      }
      std::vector<Bytes64> sorted = hashes;
      std::sort(sorted.begin(), sorted.end());
      const Bytes64 target = plus_one(sorted[static_cast<std::size_t>(c.rank)]);
      int expect = -1;
      for (int i = 0; i < c.count && expect < 0; ++i) {
        if (hashes[i] < target) expect = i;
      }
      lx_qpow_opencl_worker_set_batch_size(c.batch);
      Bytes64 fn{}, fh{};
      std::uint64_t searched = 0;
      const int r = lx_qpow_opencl_worker_search(mh, target.data(), start.data(), static_cast<std::uint64_t>(c.count),
                                                 fn.data(), fh.data(), &searched);
      ASSERT_EQ(r, 1) << c.name << " lanes " << lanes;
      EXPECT_EQ(fn, nonces[expect]) << c.name << " lanes " << lanes << " expected index " << expect;
      EXPECT_EQ(fh, hashes[expect]) << c.name;
      EXPECT_GT(searched, static_cast<std::uint64_t>(expect)) << c.name;
      EXPECT_LE(searched, static_cast<std::uint64_t>(c.count)) << c.name;
    }
  }
  ASSERT_TRUE(rebuild(0));
}

TEST_F(QpowOpenClWorker, NoShareCountsEveryNonceAcrossTheClamp) {
  std::uint8_t mh[32] = {7};
  Bytes64 start{};
  std::fill(start.begin() + 32, start.end(), 0xff);
  start[63] = 0xf0;  // 16 nonces before byte 31 changes
  const Bytes64 zero{};
  Bytes64 fn{}, fh{};
  std::uint64_t searched = 0;
  EXPECT_EQ(lx_qpow_opencl_worker_search(mh, zero.data(), start.data(), 1000000, fn.data(), fh.data(), &searched), 0);
  EXPECT_EQ(searched, 1000000u);
  // Any target accepts the first nonce, also right after the clamp.
  Bytes64 ones;
  ones.fill(0xff);
  Bytes64 after = start;
  qpow::nonce_add(after.data(), 16);
  EXPECT_EQ(lx_qpow_opencl_worker_search(mh, ones.data(), after.data(), 300, fn.data(), fh.data(), &searched), 1);
  EXPECT_EQ(fn, after);
  EXPECT_EQ(fh, hash_of(mh, after));
}

}  // namespace
