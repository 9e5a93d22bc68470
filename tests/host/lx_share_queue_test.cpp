// ctest-labels: threaded
#include "host/lx_share_queue.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "host/lx_job_ctrl.h"
#include "host/lx_pool.h"
#include "host/lx_state.h"
#include "host/lx_target.h"
#include "host/lx_util.h"
#include "proof/ffi/lx_proof.h"

namespace {

constexpr uint32_t kRows = 1024;
constexpr size_t kMatrixBytes = size_t{kRows} * 4096;
const char* kKey = "job1:0001020304050607";

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class ShareQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 76; ++i) header_[i] = static_cast<uint8_t>(i);
    char tmpl[] = "/tmp/lx_share_queue_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    header_path_ = dir_ + "/pp_header.bin";
    proof_path_ = dir_ + "/pp_proof.b64";
    g_dry_run = 0;
    g_plain_verify = 0;
    q_ = lx_share_queue_create(0);
    ASSERT_NE(q_, nullptr);
    lx_job_mine_begin(kKey);
  }
  void TearDown() override {
    lx_share_queue_destroy(q_);
    lx_job_mine_end();
    g_dry_run = 0;
    g_plain_verify = 0;
    std::remove(header_path_.c_str());
    std::remove(proof_path_.c_str());
    rmdir(dir_.c_str());
  }
  void begin(int* req_id, LxPoolConn conn, const uint32_t* target = nullptr) {
    LxShareJobParams p{};
    p.conn = conn;
    p.req_id = req_id;
    p.m = kRows;
    p.n = kRows;
    p.cert_version = 3;
    for (int i = 0; i < 8; ++i) p.target[i] = target ? target[i] : 0xFFFFFFFFu;
    p.header_path = header_path_.c_str();
    p.proof_path = proof_path_.c_str();
    lx_share_queue_begin_job(q_, &p, kKey);
  }
  // Hands a zero A (host road) to the queue; returns the enqueue result.
  int enqueue_zero_a(uint64_t nonce) {
    a_ = static_cast<int8_t*>(std::calloc(kMatrixBytes, 1));
    LxShareHit hit{nonce, 0, 0, 1000, 0.5, 0};
    return lx_share_queue_enqueue_hit(q_, &hit, header_, 76, "job1", "", &a_, kMatrixBytes, &bt_, 0);
  }
  void finish() {
    lx_share_queue_end_job(q_);
    lx_share_queue_reclaim_matrices(q_, &a_, nullptr);
  }

  LxShareQueue* q_ = nullptr;
  uint8_t header_[76];
  int8_t* a_ = nullptr;
  int8_t* bt_ = nullptr;
  std::string dir_, header_path_, proof_path_;
};

TEST_F(ShareQueue, HostRoadBuildsAndHandsTheMatrixBack) {
  begin(nullptr, LxPoolConn{});
  ASSERT_EQ(enqueue_zero_a(0), 0);
  EXPECT_EQ(a_, nullptr) << "the queue owns host A now";
  finish();
  EXPECT_EQ(lx_share_queue_last_outcome(q_), kShareSubmitted);
  ASSERT_NE(a_, nullptr) << "host A came back";
  std::free(a_);
  a_ = nullptr;
}

// The easiest target whose scaling by the default 8x16 tile's work (2^19) still fits.
const uint32_t kEasyTarget[8] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x00001FFFu};

TEST_F(ShareQueue, DryRunSavesTheProofAndVerifiesItFromMemory) {
  g_dry_run = 1;
  g_plain_verify = 1;
  begin(nullptr, LxPoolConn{}, kEasyTarget);
  ASSERT_EQ(enqueue_zero_a(1), 0);
  finish();
  EXPECT_EQ(lx_share_queue_last_outcome(q_), kShareSubmitted);
  const std::string proof = read_file(proof_path_);
  ASSERT_GE(proof.size(), 32u);
  uint8_t target[32];
  char hex[65];
  lx_le_words_to_be_target_hex(kEasyTarget, hex);
  ASSERT_EQ(lx_hex_to_bytes(hex, target, 32), 32);
  char err[512];
  EXPECT_EQ(lx_proof_verify(header_, 76, proof.data(), proof.size(), target, 3, err, sizeof err), 0) << err;
  std::free(a_);
  a_ = nullptr;
}

// The check uses the target the job mined, not the notify's text.
TEST_F(ShareQueue, VerifyUsesTheMinedTarget) {
  g_plain_verify = 1;
  const uint32_t impossible[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  begin(nullptr, LxPoolConn{}, impossible);
  a_ = static_cast<int8_t*>(std::calloc(kMatrixBytes, 1));
  LxShareHit hit{2, 0, 0, 10, 1, 0};
  const std::string easy(64, 'f');
  ASSERT_EQ(lx_share_queue_enqueue_hit(q_, &hit, header_, 76, "job1", easy.c_str(), &a_, kMatrixBytes, &bt_, 0), 0);
  finish();
  EXPECT_EQ(lx_share_queue_last_outcome(q_), kShareVerifyFailed);
  std::free(a_);
  a_ = nullptr;
}

TEST_F(ShareQueue, StaleShareIsDroppedWithoutAProof) {
  begin(nullptr, LxPoolConn{});
  lx_job_mine_begin("job2:0001020304050607");
  testing::internal::CaptureStdout();
  ASSERT_EQ(enqueue_zero_a(3), 0);
  finish();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[plain] stale share nonce=3 dropped (job changed)"), std::string::npos) << out;
  EXPECT_EQ(out.find("proof ready"), std::string::npos);
  EXPECT_EQ(lx_share_queue_last_outcome(q_), kShareStale);
  std::free(a_);
  a_ = nullptr;
}

TEST_F(ShareQueue, EnqueueIsRefusedOnceTheJobEndsOrIsCancelled) {
  begin(nullptr, LxPoolConn{});
  lx_job_request_cancel();
  EXPECT_EQ(enqueue_zero_a(4), -1);
  EXPECT_NE(a_, nullptr) << "the caller keeps its buffer";
  lx_job_mine_begin(kKey);
  lx_share_queue_end_job(q_);
  EXPECT_EQ(lx_share_queue_enqueue_hit(q_, nullptr, header_, 76, "j", "", &a_, kMatrixBytes, &bt_, 0), -1);
  LxShareHit hit{5, 0, 0, 1, 1, 0};
  EXPECT_EQ(lx_share_queue_enqueue_hit(q_, &hit, header_, 76, "j", "", &a_, kMatrixBytes, &bt_, 0), -1);
  LxShareWitness* w = lx_share_witness_new();
  EXPECT_EQ(lx_share_queue_enqueue_witness(q_, &hit, header_, 76, "j", "", &w), -1);
  EXPECT_NE(w, nullptr);
  lx_share_witness_free(w);
  std::free(a_);
  a_ = nullptr;
}

TEST_F(ShareQueue, BadWitnessFailsTheShareAndIsFreed) {
  begin(nullptr, LxPoolConn{});
  LxShareWitness* w = lx_share_witness_new();
  w->layout = 3;
  w->a_sub_roots = static_cast<uint8_t*>(std::calloc(32, 1));
  w->a_sub_root_count = 1;
  LxShareHit hit{6, 0, 0, 1, 1, 0};
  testing::internal::CaptureStdout();
  ASSERT_EQ(lx_share_queue_enqueue_witness(q_, &hit, header_, 76, "job1", "", &w), 0);
  EXPECT_EQ(w, nullptr);
  lx_share_queue_end_job(q_);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[plain] proof build failed (nonce=6): "), std::string::npos) << out;
  EXPECT_EQ(lx_share_queue_last_outcome(q_), kShareFailed);
}

TEST_F(ShareQueue, SubmitTakesTheNextRequestIdAndMarksTheSubmissionInFlight) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  int req_id = 41;
  lx_pool_set_submit_inflight(0);
  begin(&req_id, lx_pool_unowned_conn(sv[0]));
  ASSERT_EQ(enqueue_zero_a(7), 0);
  finish();
  EXPECT_EQ(lx_share_queue_last_outcome(q_), kShareSubmitted);
  EXPECT_EQ(req_id, 42);
  EXPECT_EQ(lx_pool_submit_inflight(), 1);
  std::string got;
  char buf[65536];
  while (got.find('\n') == std::string::npos) {
    const ssize_t n = recv(sv[1], buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  EXPECT_EQ(got.rfind("{\"jsonrpc\":\"2.0\",\"id\":41,\"method\":\"mining.submit\",\"params\":{\"job_id\":\"job1\","
                      "\"plain_proof\":\"",
                      0),
            0u)
      << got.substr(0, 120);
  close(sv[0]);
  close(sv[1]);
  lx_pool_set_submit_inflight(0);
  std::free(a_);
  a_ = nullptr;
}

}  // namespace
