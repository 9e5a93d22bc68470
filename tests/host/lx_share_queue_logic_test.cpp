// ctest-labels: threaded
// The share queue's logic against a fake proof library, submitter and job control:
// outcomes, ownership of witnesses and host buffers, stale checks, capacity 1 and
// the enqueue wait that gives up on cancellation.
#include "host/lx_share_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

#include "host/lx_state.h"

namespace {

using namespace std::chrono_literals;

const std::string kProof(64, 'Q');
const char kKey[] = "job-1:0100000000000000";
const char kTargetHex[] = "00000000ffff0000000000000000000000000000000000000000000000000000";

// Shared state of the fakes; the worker thread reads and writes it.
struct Fakes {
  std::mutex mx;
  std::condition_variable cv;
  std::string current_key = kKey;
  bool gate_open = true;           // build blocks while false
  int builds = 0;
  int verifies = 0;
  int submits = 0;
  int32_t build_rc = 0;
  std::string build_text = kProof;
  std::string build_err;
  int32_t verify_rc = 0;
  int submit_ok = 1;
  std::string key_after_build;     // becomes current_key once a build ends, when set
  std::string verified_proof;
  std::string verified_target;
  std::string submitted_job;
  std::string submitted_proof;
  int submitted_id = -1;
  const void* built_a = nullptr;
  int32_t built_layout = -1;
  int32_t built_t_rows = -1;
  size_t built_block_count = 0;
  std::atomic<int> cancel{0};
};
Fakes* g_fakes = nullptr;

void wait_gate() {
  std::unique_lock<std::mutex> lk(g_fakes->mx);
  g_fakes->cv.wait(lk, [] { return g_fakes->gate_open; });
}

int32_t finish_build(char* out, size_t cap, char* err, size_t err_cap) {
  std::lock_guard<std::mutex> lk(g_fakes->mx);
  ++g_fakes->builds;
  std::snprintf(out, cap, "%s", g_fakes->build_text.c_str());
  std::snprintf(err, err_cap, "%s", g_fakes->build_err.c_str());
  if (!g_fakes->key_after_build.empty()) g_fakes->current_key = g_fakes->key_after_build;
  return g_fakes->build_rc;
}

int32_t fake_build_witness(const uint8_t*, size_t, const uint8_t*, size_t,
                           const lx_matrix_witness* a, const lx_matrix_witness*, int32_t, int32_t,
                           int32_t, int32_t, int32_t t_rows, int32_t, int32_t layout, char* out,
                           size_t cap, char* err, size_t err_cap) {
  wait_gate();
  {
    std::lock_guard<std::mutex> lk(g_fakes->mx);
    g_fakes->built_layout = layout;
    g_fakes->built_t_rows = t_rows;
    g_fakes->built_block_count = a->block_count;
  }
  return finish_build(out, cap, err, err_cap);
}

int32_t fake_build_host(const uint8_t*, size_t, const uint8_t*, size_t, const int8_t* a,
                        const int8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                        int32_t, char* out, size_t cap, char* err, size_t err_cap) {
  wait_gate();
  {
    std::lock_guard<std::mutex> lk(g_fakes->mx);
    g_fakes->built_a = a;
  }
  return finish_build(out, cap, err, err_cap);
}

int32_t fake_verify(const uint8_t*, size_t, const char* proof, size_t len, const uint8_t* target,
                    uint32_t, char* err, size_t err_cap) {
  std::lock_guard<std::mutex> lk(g_fakes->mx);
  ++g_fakes->verifies;
  g_fakes->verified_proof.assign(proof, len);
  g_fakes->verified_target.assign(reinterpret_cast<const char*>(target), 32);
  if (g_fakes->verify_rc != 0) std::snprintf(err, err_cap, "fake rejects");
  return g_fakes->verify_rc;
}

int fake_submit(LxPoolConn, int id, const char* job_id, const char* proof, double) {
  std::lock_guard<std::mutex> lk(g_fakes->mx);
  ++g_fakes->submits;
  g_fakes->submitted_id = id;
  g_fakes->submitted_job = job_id;
  g_fakes->submitted_proof = proof;
  return g_fakes->submit_ok;
}

int fake_key_matches(const char* key) {
  std::lock_guard<std::mutex> lk(g_fakes->mx);
  return g_fakes->current_key == key ? 1 : 0;
}

int fake_should_cancel() { return g_fakes->cancel.load(); }

LxShareWitness* make_witness(int blocks) {
  LxShareWitness* w = lx_share_witness_new();
  w->layout = 1;
  w->a_sub_root_count = 1;
  w->a_sub_roots = static_cast<uint8_t*>(std::calloc(1, LX_PROOF_DIGEST_BYTES));
  w->a_block_count = static_cast<uint64_t>(blocks);
  w->a_blocks = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(blocks), LX_PROOF_BLOCK_BYTES));
  return w;
}

class ShareQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fakes = &fakes_;
    g_dry_run = 0;
    g_plain_verify = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("lx_share_queue_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    LxShareQueueOps ops{};
    ops.build_witness = fake_build_witness;
    ops.build_host = fake_build_host;
    ops.verify = fake_verify;
    ops.submit = fake_submit;
    ops.key_matches = fake_key_matches;
    ops.should_cancel = fake_should_cancel;
    q_ = lx_share_queue_create_with_ops(1, ops);
    ASSERT_NE(q_, nullptr);
    params_.conn = LxPoolConn{7, 0};
    params_.req_id = &submit_counter_;
    for (uint32_t& w : params_.target) w = 0;
    params_.target[6] = 0xffff0000u;  // 00000000ffff0000... in big-endian hex
    params_.m = 1024;
    params_.n = 1024;
    params_.cert_version = 3;
    header_path_ = (dir_ / "pp_header.bin").string();
    proof_path_ = (dir_ / "pp_proof.b64").string();
    params_.header_path = header_path_.c_str();
    params_.proof_path = proof_path_.c_str();
    std::memset(header_, 0x11, sizeof header_);
    hit_.nonce = 5;
    hit_.t_rows = 16;
    hit_.t_cols = 32;
    hit_.tiles_since_share = 100;
    hit_.seconds = 1.0;
  }

  void TearDown() override {
    open_gate();
    lx_share_queue_destroy(q_);
    g_dry_run = 0;
    g_plain_verify = 0;
    g_fakes = nullptr;
    std::filesystem::remove_all(dir_);
  }

  void begin(const char* key = kKey) { lx_share_queue_begin_job(q_, &params_, key); }

  int enqueue(LxShareWitness** w, const char* target = kTargetHex) {
    return lx_share_queue_enqueue_witness(q_, &hit_, header_, sizeof header_, "job-1", target, w);
  }

  // Enqueues one witness share and waits for its outcome.
  int run_one(const char* target = kTargetHex) {
    begin();
    LxShareWitness* w = make_witness(2);
    EXPECT_EQ(enqueue(&w, target), 0);
    EXPECT_EQ(w, nullptr);
    lx_share_queue_end_job(q_);
    return lx_share_queue_last_outcome(q_);
  }

  void close_gate() {
    std::lock_guard<std::mutex> lk(fakes_.mx);
    fakes_.gate_open = false;
  }
  void open_gate() {
    {
      std::lock_guard<std::mutex> lk(fakes_.mx);
      fakes_.gate_open = true;
    }
    fakes_.cv.notify_all();
  }
  // Begins a job whose first share stays in its build (the gate is closed) and
  // starts enqueueing a second one, which must wait; returns that enqueue.
  std::future<int> second_enqueue_behind_a_building_share(LxShareWitness** w2) {
    begin();
    close_gate();
    LxShareWitness* w1 = make_witness(1);
    EXPECT_EQ(enqueue(&w1), 0);
    *w2 = make_witness(1);
    std::future<int> second = std::async(std::launch::async, [this, w2] { return enqueue(w2); });
    EXPECT_EQ(second.wait_for(100ms), std::future_status::timeout);
    return second;
  }
  bool proof_file_exists() { return std::filesystem::exists(dir_ / "pp_proof.b64"); }
  std::string read_proof_file() {
    std::ifstream f(dir_ / "pp_proof.b64", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  Fakes fakes_;
  LxShareQueue* q_ = nullptr;
  LxShareJobParams params_{};
  int submit_counter_ = 40;
  uint8_t header_[kPearlHeaderBytes];
  LxShareHit hit_{};
  std::filesystem::path dir_;
  std::string header_path_;
  std::string proof_path_;
};

TEST_F(ShareQueueTest, SubmitsTheBuiltProofWithTheJobIdAndTakesOneRequestId) {
  EXPECT_EQ(run_one(), kShareSubmitted);
  EXPECT_EQ(fakes_.submits, 1);
  EXPECT_EQ(fakes_.submitted_job, "job-1");
  EXPECT_EQ(fakes_.submitted_proof, kProof);
  EXPECT_EQ(fakes_.submitted_id, 40);
  EXPECT_EQ(submit_counter_, 41);
  EXPECT_EQ(fakes_.built_layout, 1);
  EXPECT_EQ(fakes_.built_t_rows, 16);
  EXPECT_EQ(fakes_.built_block_count, 2u);
  EXPECT_EQ(fakes_.verifies, 0);
  EXPECT_FALSE(proof_file_exists());  // neither --dry-run nor --verify
}

// Each failure of a share gives its outcome; the queue goes on with the next job.
TEST_F(ShareQueueTest, OutcomesOfFailingShares) {
  struct Case {
    const char* name;
    int32_t build_rc;
    std::string text;
    int32_t verify_rc;
    int submit_ok;
    int verify;
    int expected;
  };
  const Case cases[] = {
      {"build fails", -1, kProof, 0, 1, 0, kShareFailed},
      {"proof too short", 0, std::string(31, 'Q'), 0, 1, 0, kShareFailed},
      {"submit fails", 0, kProof, 0, 0, 0, kShareFailed},
      {"verify fails", 0, kProof, -1, 1, 1, kShareVerifyFailed},
      {"verify passes", 0, kProof, 0, 1, 1, kShareSubmitted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakes_.build_rc = c.build_rc;
    fakes_.build_text = c.text;
    fakes_.verify_rc = c.verify_rc;
    fakes_.submit_ok = c.submit_ok;
    fakes_.submits = 0;
    g_plain_verify = c.verify;
    EXPECT_EQ(run_one(), c.expected);
    // A share that failed before the submit never reaches the pool.
    if (c.expected != kShareSubmitted && c.submit_ok) {
      EXPECT_EQ(fakes_.submits, 0);
    }
  }
}

TEST_F(ShareQueueTest, StaleBeforeBuildDropsWithoutBuilding) {
  begin();
  {
    std::lock_guard<std::mutex> lk(fakes_.mx);
    fakes_.current_key = "job-2:0100000000000000";
  }
  LxShareWitness* w = make_witness(1);
  ASSERT_EQ(enqueue(&w), 0);
  lx_share_queue_end_job(q_);
  EXPECT_EQ(lx_share_queue_last_outcome(q_), kShareStale);
  EXPECT_EQ(fakes_.builds, 0);
  EXPECT_EQ(fakes_.submits, 0);
}

TEST_F(ShareQueueTest, StaleAfterBuildKeepsTheProofFileButSendsNothing) {
  g_dry_run = 1;
  fakes_.key_after_build = "job-2:0100000000000000";
  EXPECT_EQ(run_one(), kShareStale);
  EXPECT_EQ(fakes_.verifies, 0);
  EXPECT_EQ(fakes_.submits, 0);
  EXPECT_EQ(read_proof_file(), kProof);
}

// The check runs on the text that is submitted, not on whatever the proof file
// holds; a file that cannot be written does not stop the share.
TEST_F(ShareQueueTest, VerifiesTheProofHeldInMemoryEvenWhenTheFileCannotBeWritten) {
  g_plain_verify = 1;
  proof_path_ = (dir_ / "missing-dir" / "pp_proof.b64").string();
  params_.proof_path = proof_path_.c_str();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_one(), kShareSubmitted);
  EXPECT_EQ(run_one(), kShareSubmitted);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Reported once, not for every share.
  const size_t first = err.find("cannot write proof file");
  ASSERT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find("cannot write proof file", first + 1), std::string::npos) << err;
  EXPECT_EQ(fakes_.verifies, 2);
  EXPECT_EQ(fakes_.verified_proof, kProof);
  uint8_t expect[32] = {0, 0, 0, 0, 0xff, 0xff};
  EXPECT_EQ(fakes_.verified_target, std::string(reinterpret_cast<char*>(expect), 32));
  EXPECT_EQ(fakes_.submits, 2);
}

TEST_F(ShareQueueTest, ProofFileIsReplacedWholeAndLeavesNoTemporaryFile) {
  g_dry_run = 1;
  {
    std::ofstream old(dir_ / "pp_proof.b64");
    old << std::string(5000, 'X');
  }
  EXPECT_EQ(run_one(), kShareSubmitted);
  EXPECT_EQ(fakes_.submits, 0);  // a dry run saves and sends nothing
  EXPECT_EQ(read_proof_file(), kProof);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(ShareQueueTest, RefusalsLeaveTheWitnessWithTheCaller) {
  LxShareWitness* w = make_witness(1);
  EXPECT_EQ(enqueue(&w), -1);  // no job begun
  EXPECT_NE(w, nullptr);
  begin();
  EXPECT_EQ(lx_share_queue_enqueue_witness(q_, &hit_, header_, 0, "job-1", kTargetHex, &w), -1);
  EXPECT_EQ(lx_share_queue_enqueue_witness(q_, &hit_, header_, 76, nullptr, kTargetHex, &w), -1);
  EXPECT_NE(w, nullptr);
  lx_share_queue_end_job(q_);
  EXPECT_EQ(enqueue(&w), -1);  // the job has ended
  lx_share_witness_free(w);
}

TEST_F(ShareQueueTest, BeginJobResetsTheOutcome) {
  EXPECT_EQ(run_one(), kShareSubmitted);
  begin("job-3:0100000000000000");
  EXPECT_EQ(lx_share_queue_last_outcome(q_), kShareNone);
  lx_share_queue_end_job(q_);
}

// Capacity 1 and the in-flight rule: a second hit waits until the first is done.
TEST_F(ShareQueueTest, SecondHitWaitsWhileTheFirstIsInFlight) {
  LxShareWitness* w2 = nullptr;
  std::future<int> second = second_enqueue_behind_a_building_share(&w2);
  open_gate();
  EXPECT_EQ(second.get(), 0);
  lx_share_queue_end_job(q_);
  EXPECT_EQ(fakes_.builds, 2);
  EXPECT_EQ(fakes_.submits, 2);
}

TEST_F(ShareQueueTest, WaitingEnqueueGivesUpWhenTheJobIsCancelledOrEnds) {
  for (const bool by_cancel : {true, false}) {
    SCOPED_TRACE(by_cancel ? "cancelled" : "job ended");
    fakes_.cancel = 0;
    LxShareWitness* w2 = nullptr;
    std::future<int> second = second_enqueue_behind_a_building_share(&w2);
    std::future<void> ender;
    if (by_cancel)
      fakes_.cancel = 1;
    else
      ender = std::async(std::launch::async, [&] { lx_share_queue_end_job(q_); });
    // The first share is still being built: only the cancellation can free the wait.
    ASSERT_EQ(second.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(second.get(), -1);
    EXPECT_NE(w2, nullptr);
    lx_share_witness_free(w2);
    open_gate();
    if (ender.valid()) ender.get();
    lx_share_queue_end_job(q_);
  }
}

// Host-matrix road: the queue borrows the driver's buffers and hands the same
// ones back; reclaim waits until the share is done with them.
TEST_F(ShareQueueTest, HostBuffersAreLentAndHandedBack) {
  begin();
  close_gate();
  int8_t* a = static_cast<int8_t*>(std::calloc(1024, 4096));
  int8_t* const original = a;
  int8_t* bt = nullptr;
  ASSERT_EQ(lx_share_queue_enqueue_hit(q_, &hit_, header_, sizeof header_, "job-1", kTargetHex,
                                       &a, 1024 * 4096, &bt, 0),
            0);
  EXPECT_EQ(a, nullptr);
  auto reclaim = std::async(std::launch::async, [&] {
    lx_share_queue_reclaim_matrices(q_, &a, nullptr);
    return a;
  });
  EXPECT_EQ(reclaim.wait_for(150ms), std::future_status::timeout);
  open_gate();
  EXPECT_EQ(reclaim.get(), original);
  lx_share_queue_end_job(q_);
  EXPECT_EQ(fakes_.built_a, original);
  EXPECT_EQ(lx_share_queue_last_outcome(q_), kShareSubmitted);
  // Nothing lent and no spare: the slot stays empty instead of waiting.
  int8_t* none = nullptr;
  lx_share_queue_reclaim_matrices(q_, &none, nullptr);
  EXPECT_EQ(none, nullptr);
  std::free(a);
}

TEST_F(ShareQueueTest, HostRoadRefusesMissingBuffers) {
  begin();
  int8_t* a = nullptr;
  int8_t* bt = nullptr;
  EXPECT_EQ(lx_share_queue_enqueue_hit(q_, &hit_, header_, 76, "job-1", kTargetHex, &a, 4096, &bt,
                                       0),
            -1);
  a = static_cast<int8_t*>(std::calloc(1, 4096));
  hit_.needs_bt = 1;
  EXPECT_EQ(lx_share_queue_enqueue_hit(q_, &hit_, header_, 76, "job-1", kTargetHex, &a, 4096, &bt,
                                       0),
            -1);
  EXPECT_NE(a, nullptr);
  std::free(a);
  lx_share_queue_end_job(q_);
}

TEST_F(ShareQueueTest, DestroyFinishesAQueuedShare) {
  begin();
  LxShareWitness* w = make_witness(1);
  ASSERT_EQ(enqueue(&w), 0);
  lx_share_queue_destroy(q_);
  q_ = nullptr;
  EXPECT_EQ(fakes_.builds, 1);
}

}  // namespace
