// ctest-labels: threaded
// The whole pearl road against a fake pool: notify, the real loop and driver, a
// scripted backend that finds a hit, the share queue building the proof with the
// proof library, and mining.submit on the wire. The proof is checked with the
// proof library's own verifier against the job's header and target.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/lx_fee.h"
#include "host/lx_job_ctrl.h"
#include "host/lx_loop.h"
#include "host/lx_mine.h"
#include "host/lx_state.h"
#include "host/lx_target.h"
#include "host/lx_util.h"
#include "proof/ffi/lx_proof.h"
#include "tests/host/fake_pool.h"

namespace {

// Easy, but still a target whose scaling by the hash tile's work fits 256 bits.
const std::string kEasyTarget = "00001fff" + std::string(56, 'f');

std::atomic<int> g_attempt_in_job{0};

// Every job hits at its second attempt and then keeps scanning until cancelled.
int scripted_attempt(const uint8_t*, size_t, const uint8_t*, const uint32_t*, int, int, int, int8_t*, int8_t*,
                     const uint8_t*, int8_t*, int8_t*, int* t_rows, int* t_cols, uint64_t* tiles) {
  *tiles = 64;
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (g_attempt_in_job.fetch_add(1) == 1) {
    *t_rows = 0;
    *t_cols = 0;
    return 1;
  }
  return 0;
}

// The host road: the device's A is all zero here.
int zero_signals(int8_t* h_a) {
  std::memset(h_a, 0, static_cast<size_t>(g_m_active) * 4096);
  return 0;
}

int driver_with_reset(const uint8_t* header, int len, const char* job_id, const char* target_hex,
                      const uint32_t* target, int cert, LxPoolConn conn, int* req_id) {
  g_attempt_in_job = 0;
  return lx_mine_job(header, len, job_id, target_hex, target, cert, conn, req_id);
}

std::vector<uint8_t> bytes_of(const std::string& hex) {
  std::vector<uint8_t> out(hex.size() / 2);
  lx_hex_to_bytes(hex.c_str(), out.data(), static_cast<int>(out.size()));
  return out;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pool_.ok());
    char tmpl[] = "/tmp/lx_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    lx_copy_setting(g_workdir, kWorkdirCap, dir_.c_str());
    g_m_active = 1024;
    g_n_active = 1024;
    g_cpu_matrix_gen = 1;
    lx_fee_init("user-wallet", 0, kFeeAlgoPearl);
    lx_mine_set_backend_calls(scripted_attempt, nullptr, zero_signals);
    lx_mine_init_host_buffers();
    lx_loop_set_mine_job(driver_with_reset);
    lx_session_request_stop(0);
    loop_ = std::thread([port = pool_.port()] { lx_pool_run_pearl_loop("127.0.0.1", port); });
  }
  void TearDown() override {
    lx_session_request_stop(1);
    pool_.drop();
    loop_.join();
    lx_loop_set_mine_job(nullptr);
    lx_mine_free_host_buffers();
    lx_mine_set_backend_calls(nullptr, nullptr, nullptr);
    g_cpu_matrix_gen = 0;
    lx_copy_setting(g_workdir, kWorkdirCap, ".");
    std::remove((dir_ + "/pp_header.bin").c_str());
    rmdir(dir_.c_str());
  }
  // The next mining.submit line, skipping nothing else (the miner sends only
  // submits after the authorize).
  std::string next_submit() { return pool_.read_line(20000); }
  void expect_valid_share(const std::string& submit, const std::string& job_id, const std::string& header_hex) {
    char got_id[128];
    ASSERT_EQ(lx_json_str(submit.c_str(), "job_id", got_id, sizeof got_id), 1) << submit.substr(0, 200);
    EXPECT_EQ(job_id, got_id);
    EXPECT_GT(lx_json_num(submit.c_str(), "hs"), 0);
    std::vector<char> proof(kShareProofCap);
    ASSERT_EQ(lx_json_str(submit.c_str(), "plain_proof", proof.data(), static_cast<int>(proof.size())), 1);
    const std::vector<uint8_t> header = bytes_of(header_hex);
    const std::vector<uint8_t> target = bytes_of(kEasyTarget);
    char err[1024] = {0};
    EXPECT_EQ(lx_proof_verify(header.data(), header.size(), proof.data(), std::strlen(proof.data()),
                              target.data(), 3, err, sizeof err),
              0)
        << err;
  }
  FakePool pool_;
  std::thread loop_;
  std::string dir_;
};

TEST_F(EndToEnd, NotifyToSubmitAndANewJobsSharesCarryItsId) {
  ASSERT_TRUE(pool_.accept_conn(5000));
  ASSERT_NE(pool_.read_line(5000).find("mining.authorize"), std::string::npos);
  const std::string h1 = test_header_hex("1111222233334444", '1');
  ASSERT_TRUE(pool_.send_line(notify_object("job-1", h1, kEasyTarget)));
  const std::string first = next_submit();
  ASSERT_NE(first.find("\"method\":\"mining.submit\""), std::string::npos) << first.substr(0, 200);
  EXPECT_NE(first.find("\"id\":2,"), std::string::npos) << "the authorize took id 1";
  expect_valid_share(first, "job-1", h1);
  ASSERT_TRUE(pool_.send_line("{\"id\":2,\"result\":true,\"error\":null}"));

  const std::string h2 = test_header_hex("5555666677778888", '2');
  ASSERT_TRUE(pool_.send_line(notify_object("job-2", h2, kEasyTarget)));
  const std::string second = next_submit();
  expect_valid_share(second, "job-2", h2);
  EXPECT_NE(second.find("\"id\":3,"), std::string::npos);
}

}  // namespace
