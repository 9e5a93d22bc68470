// ctest-labels: slow binary
// The built miner on the OpenCL device against a fake pool: a notify with an easy
// target brings a mining.submit whose plain proof the proof library accepts for
// that header and target, a new notify's shares carry the new job id, and a share held
// behind a blocked submit when the job changes is dropped, never sent.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/lx_util.h"
#include "proof/ffi/lx_proof.h"
#include "tests/host/lx_miner_process.h"

namespace {

// Every hash tile qualifies, yet the target times the 8x16 tile's work (2^19)
// still fits 256 bits, so the proof's own check can pass.
const std::string kEasyTarget = "00001fff" + std::string(56, 'f');
constexpr uint32_t kCertVersion = 3;

std::vector<uint8_t> bytes_of(const std::string& hex) {
  std::vector<uint8_t> out(hex.size() / 2);
  EXPECT_EQ(lx_hex_to_bytes(hex.c_str(), out.data(), static_cast<int>(out.size())),
            static_cast<int>(out.size()));
  return out;
}

std::string json_text(const std::string& line, const char* key, size_t cap) {
  std::string out(cap, '\0');
  if (!lx_json_str(line.c_str(), key, out.data(), static_cast<int>(cap))) return {};
  out.resize(std::strlen(out.c_str()));
  return out;
}

// The next mining.submit the miner sends, or an empty text on a time-out.
std::string next_submit(FakePool& pool, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    const std::string line = pool.read_line(1000);
    if (line.find("\"method\":\"mining.submit\"") != std::string::npos) return line;
  }
  return {};
}

void expect_accepted_share(const std::string& submit, const std::string& job_id,
                           const std::string& header_hex) {
  ASSERT_FALSE(submit.empty());
  EXPECT_EQ(json_text(submit, "job_id", 128), job_id);
  EXPECT_GT(lx_json_num(submit.c_str(), "hs"), 0.0) << submit.substr(0, 200);
  const std::string proof = json_text(submit, "plain_proof", submit.size() + 1);
  ASSERT_GE(proof.size(), 32u);
  const std::vector<uint8_t> header = bytes_of(header_hex);
  const std::vector<uint8_t> target = bytes_of(kEasyTarget);
  char err[4096] = "";
  EXPECT_EQ(lx_proof_verify(header.data(), header.size(), proof.data(), proof.size(), target.data(),
                            kCertVersion, err, sizeof err),
            0)
      << err;
}

// The miner started against a fake pool, authorized, and given job-1; rcvbuf > 0
// fixes the pool's receive buffer at that size before anything is read.
class PearlPoolBinary : public ::testing::Test {
 protected:
  void start_with_job_1(int rcvbuf = 0) {
    ASSERT_TRUE(pool.ok());
    miner = std::make_unique<Miner>(std::vector<std::string>{
        "--pool", "stratum+tcp://127.0.0.1:" + std::to_string(pool.port()), "--wallet", "test-wallet",
        "--m", "1", "--n", "1", "--cert-version", "3"});
    ASSERT_TRUE(accept_while_running(pool, *miner, 120)) << miner->log();
    if (rcvbuf > 0) {
      ASSERT_EQ(setsockopt(pool.conn(), SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf), 0);
    }
    ASSERT_NE(pool.read_line(10000).find("mining.authorize"), std::string::npos) << miner->log();
    ASSERT_TRUE(pool.send_line("{\"id\":1,\"result\":true,\"error\":null}"));
    ASSERT_TRUE(pool.send_line(notify_object("job-1", h1, kEasyTarget)));
  }

  const std::string h1 = test_header_hex("1111222233334444", '1');
  const std::string h2 = test_header_hex("5555666677778888", '2');
  FakePool pool;
  std::unique_ptr<Miner> miner;
};

TEST_F(PearlPoolBinary, NotifyBringsAVerifiableSubmitAndANewJobItsOwnId) {
  start_with_job_1();
  const std::string first = next_submit(pool, 60000);
  expect_accepted_share(first, "job-1", h1);
  ASSERT_TRUE(pool.send_line("{\"id\":2,\"result\":true,\"error\":null}"));

  ASSERT_TRUE(pool.send_line(notify_object("job-2", h2, kEasyTarget)));
  // A share of job-1 may still have been on its way; the next one of job-2 counts.
  std::string second;
  for (int i = 0; i < 3 && json_text(second, "job_id", 128) != "job-2"; ++i)
    second = next_submit(pool, 60000);
  expect_accepted_share(second, "job-2", h2);
  const std::string log = miner->log();
  EXPECT_NE(log.find("[net] plain_proof submit sent"), std::string::npos) << log;
}

size_t count_of(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// The nonce of the last "opencl hit" line, or an empty text.
std::string last_hit_nonce(const std::string& log) {
  const std::string word = "[plain] opencl hit nonce=";
  const size_t at = log.rfind(word);
  if (at == std::string::npos) return {};
  const size_t from = at + word.size();
  return log.substr(from, log.find(' ', from) - from);
}

// Bytes the pool has received and not read yet.
int unread_bytes(FakePool& pool) {
  int n = -1;
  return ioctl(pool.conn(), FIONREAD, &n) == 0 ? n : -1;
}

// Polls until a submit is held in send: two shares found are not yet sent and, for a
// whole second, neither the log nor the bytes waiting at the pool move. Its nonce (the
// share waiting behind it), or "".
std::string wait_for_held_share(FakePool& pool, Miner& miner, int seconds) {
  constexpr int kSteadyPolls = 5;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::string held, log;
  int steady = 0, unread = -1;
  while (steady < kSteadyPolls && std::chrono::steady_clock::now() < end && !miner.exited()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    log = miner.log();
    const int now_unread = unread_bytes(pool);
    const bool behind = count_of(log, "building proof (async)") >=
                        count_of(log, "plain_proof submit sent") + 2;
    const std::string nonce = behind ? last_hit_nonce(log) : std::string();
    steady = !nonce.empty() && nonce == held && now_unread == unread ? steady + 1 : 0;
    held = nonce;
    unread = now_unread;
  }
  return steady >= kSteadyPolls ? held : std::string();
}

// The pool stops reading, so one share's submit blocks in send and the next share waits
// behind it. A new notify then ends the job: the waiting share of the old job is dropped
// with its line (refused at the enqueue, or stale when it got queued) and never sent, and
// the new job's shares follow once the pool reads again.
TEST_F(PearlPoolBinary, ShareHeldAcrossANewNotifyIsDroppedNotSubmitted) {
  // A small fixed receive buffer: the miner's sends block after a share or two, and
  // the kernel cannot make room by itself while the pool does not read.
  start_with_job_1(16384);

  const std::string held = wait_for_held_share(pool, *miner, 120);
  ASSERT_FALSE(held.empty()) << miner->log();
  ASSERT_TRUE(pool.send_line(notify_object("job-2", h2, kEasyTarget)));
  // Drain only once the reader has cancelled job-1, so the held share cannot slip
  // into the queue between the end of the blocked send and the cancel.
  const auto seen_by = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (miner->log().find("new job job-2 while mining") == std::string::npos &&
         std::chrono::steady_clock::now() < seen_by)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

  // The queued submits of job-1 come first; a silent minute ends the wait.
  std::string submit = next_submit(pool, 60000);
  while (!submit.empty() && json_text(submit, "job_id", 128) != "job-2")
    submit = next_submit(pool, 60000);
  expect_accepted_share(submit, "job-2", h2);

  const std::string log = miner->log();
  const std::string old_job = log.substr(0, log.find("mining queued job=job-2"));
  const bool refused = old_job.find("failed to enqueue share nonce=" + held + "\n") !=
                       std::string::npos;
  const bool stale = old_job.find("stale share nonce=" + held + " dropped") != std::string::npos;
  EXPECT_TRUE(refused || stale) << "held nonce " << held << "\n" << log;
  EXPECT_EQ(old_job.find("submit sent (nonce=" + held + ")"), std::string::npos) << log;
}

}  // namespace
