// ctest-labels: slow binary
// The built binary mining quantus against a fake pool on 127.0.0.1: the login
// line, submits checked with the host hash, new, repeated and broken jobs, an
// error login reply, a reconnect after a close, --dry-run, a null extranonce,
// a login reply whose job cannot be mined, and submits sent in one piece.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/lx_util.h"
#include "host/quantus/miner.h"
#include "tests/host/lx_miner_process.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kHashA = "1111111111111111222222222222222233333333333333334444444444444444";
const std::string kHashB = "aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbccccccccccccccccdddddddddddddddd";
// About one share in 1024 nonces.
const std::string kTarget = "003f" + std::string(124, 'f');

std::string job_members(const std::string& id, const std::string& mh,
                        const std::string& extranonce = "\"00131609\"") {
  return "\"algo\":\"qpow-poseidon2\",\"difficulty\":1024,\"extranonce\":" + extranonce + ",\"job_id\":\"" + id +
         "\",\"mining_hash\":\"" + mh + "\",\"seq\":1,\"target\":\"" + kTarget + "\"";
}
std::string login_reply(const std::string& session, const std::string& id, const std::string& mh,
                        const std::string& extranonce = "\"00131609\"") {
  return "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"extensions\":[\"keepalive\"],\"id\":\"" + session +
         "\",\"job\":{" + job_members(id, mh, extranonce) + "},\"status\":\"OK\"}}";
}
std::string job_notify(const std::string& id, const std::string& mh) {
  return "{\"jsonrpc\":\"2.0\",\"method\":\"job\",\"params\":{\"clean_jobs\":true,\"job\":{" + job_members(id, mh) +
         "}}}";
}

// The quantus miner against the fake pool on port, with extra arguments.
std::vector<std::string> quantus_args(int port, std::vector<std::string> extra) {
  std::vector<std::string> args{"--algo",   "quantus", "--backend", "opencl", "--pool",
                                "stratum+tcp://127.0.0.1:" + std::to_string(port),
                                "--wallet", "walletA", "--worker",  "rig7",   "--batch-size", "65536"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

struct Submit {
  int id = -1;
  std::string session, job_id, nonce_hex;
};

Submit parse_submit(const std::string& line) {
  Submit s;
  if (line.find("\"method\":\"submit\"") == std::string::npos) return s;
  s.id = static_cast<int>(lx_json_num(line.c_str(), "id"));
  char buf[256];
  const char* params = std::strstr(line.c_str(), "\"params\"");
  if (params && lx_json_str(params, "id", buf, sizeof(buf))) s.session = buf;
  if (lx_json_str(line.c_str(), "job_id", buf, sizeof(buf))) s.job_id = buf;
  if (lx_json_str(line.c_str(), "nonce", buf, sizeof(buf))) s.nonce_hex = buf;
  return s;
}

// The nonce starts with the extranonce and its hash is below the target.
void expect_valid_share(const Submit& s, const std::string& mh_hex, const std::string& extranonce = "00131609") {
  std::uint8_t nonce[64], mh[32], target[64], hash[64];
  ASSERT_EQ(lx_hex_to_bytes(s.nonce_hex.c_str(), nonce, 64), 64) << s.nonce_hex;
  ASSERT_EQ(lx_hex_to_bytes(mh_hex.c_str(), mh, 32), 32);
  ASSERT_EQ(lx_hex_to_bytes(kTarget.c_str(), target, 64), 64);
  EXPECT_EQ(s.nonce_hex.substr(0, extranonce.size()), extranonce);
  qpow::get_nonce_hash(mh, nonce, hash);
  EXPECT_TRUE(qpow::is_share(hash, target)) << s.nonce_hex;
}

Submit next_submit(FakePool& pool, int timeout_ms = 20000) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < end) {
    const std::string line = pool.read_line(1000);
    if (line.empty()) continue;
    Submit s = parse_submit(line);
    if (s.id >= 0) return s;
  }
  return {};
}

TEST(QpowFakePool, LoginSubmitsNewJobsAndReconnect) {
  FakePool pool;
  ASSERT_TRUE(pool.ok());
  Miner miner(quantus_args(pool.port(), {}));
  ASSERT_TRUE(pool.accept_conn(60000)) << miner.log();
  EXPECT_EQ(pool.read_line(10000),
            "{\"id\":1,\"method\":\"login\",\"params\":{\"login\":\"walletA.rig7\",\"pass\":\"rig7\",\"agent\":"
            "\"lumivexo/0.5\"}}");
  ASSERT_TRUE(pool.send_line(login_reply("sess-9", "job-A", kHashA)));

  Submit first = next_submit(pool);
  ASSERT_GE(first.id, 2) << miner.log();
  EXPECT_EQ(first.session, "sess-9");
  EXPECT_EQ(first.job_id, "job-A");
  expect_valid_share(first, kHashA);
  pool.send_line("{\"id\":" + std::to_string(first.id) + ",\"jsonrpc\":\"2.0\",\"result\":{\"status\":\"OK\"}}");
  Submit second = next_submit(pool);
  EXPECT_GT(second.id, first.id);
  expect_valid_share(second, kHashA);

  // A new job cancels the old one; its repetition is swallowed; a broken job is logged.
  ASSERT_TRUE(pool.send_line(job_notify("job-B", kHashB)));
  Submit on_b;
  for (int i = 0; i < 50 && on_b.job_id != "job-B"; ++i) on_b = next_submit(pool);
  ASSERT_EQ(on_b.job_id, "job-B") << miner.log();
  expect_valid_share(on_b, kHashB);
  ASSERT_TRUE(pool.send_line(job_notify("job-B", kHashB)));
  ASSERT_TRUE(pool.send_line("{\"jsonrpc\":\"2.0\",\"method\":\"job\",\"params\":{\"job\":{\"job_id\":\"x\"}}}"));
  EXPECT_TRUE(miner.wait_log("[pool] quantus job parse failed", 10000)) << miner.log();
  Submit still_b = next_submit(pool);
  EXPECT_EQ(still_b.job_id, "job-B");
  std::string out = miner.log();
  EXPECT_NE(out.find("[net] new quantus job job-B while mining job-A:1111111111111111 - cancelling"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("[qpow] mining queued job=job-B"), out.rfind("[qpow] mining queued job=job-B")) << out;

  // The pool goes away: the miner logs in again on a new connection.
  pool.drop();
  ASSERT_TRUE(pool.accept_conn(60000)) << miner.log();
  const std::string relogin = pool.read_line(10000);
  EXPECT_NE(relogin.find("\"method\":\"login\""), std::string::npos) << relogin;
  EXPECT_GT(static_cast<int>(lx_json_num(relogin.c_str(), "id")), still_b.id);

  // An error reply: a 3 s pause, then a new connection and login.
  ASSERT_TRUE(pool.send_line("{\"id\":9,\"jsonrpc\":\"2.0\",\"error\":{\"code\":-1,\"message\":\"denied\"}}"));
  const auto refused = Clock::now();
  ASSERT_TRUE(pool.accept_conn(60000)) << miner.log();
  EXPECT_GE(Clock::now() - refused, std::chrono::milliseconds(2500));
  EXPECT_NE(pool.read_line(10000).find("\"method\":\"login\""), std::string::npos);
  EXPECT_NE(miner.log().find("[net] login parse failed: "), std::string::npos);
}

TEST(QpowFakePool, DryRunSendsNoSubmit) {
  FakePool pool;
  ASSERT_TRUE(pool.ok());
  Miner miner(quantus_args(pool.port(), {"--dry-run"}));
  ASSERT_TRUE(pool.accept_conn(60000)) << miner.log();
  EXPECT_NE(pool.read_line(10000).find("\"method\":\"login\""), std::string::npos);
  ASSERT_TRUE(pool.send_line(login_reply("sess-d", "job-D", kHashA)));
  ASSERT_TRUE(miner.wait_log("[qpow] dry-run share nonce=00131609", 30000)) << miner.log();
  EXPECT_EQ(pool.read_line(2000), "");
  const std::string out = miner.log();
  EXPECT_NE(out.find("(tid=0)"), std::string::npos);
  EXPECT_EQ(out.find("[net] quantus submit"), std::string::npos) << out;
}

// A null extranonce means none: the job is mined. Each submit leaves in one
// send, so every receive of the pool ends at the end of a line.
TEST(QpowFakePool, NullExtranonceMinesAndSubmitsLeaveInOnePiece) {
  FakePool pool;
  ASSERT_TRUE(pool.ok());
  Miner miner(quantus_args(pool.port(), {}));
  ASSERT_TRUE(pool.accept_conn(60000)) << miner.log();
  EXPECT_NE(pool.read_line(10000).find("\"method\":\"login\""), std::string::npos);
  ASSERT_TRUE(pool.send_line(login_reply("sess-n", "job-N", kHashA, "null")));
  std::vector<Submit> submits;
  const auto end = Clock::now() + std::chrono::seconds(30);
  while (submits.size() < 3 && Clock::now() < end) {
    const std::string chunk = pool.read_chunk(1000);
    if (chunk.empty()) continue;
    EXPECT_EQ(chunk.back(), '\n') << "a message cut between receives: " << chunk;
    for (size_t from = 0, nl; (nl = chunk.find('\n', from)) != std::string::npos; from = nl + 1) {
      const Submit s = parse_submit(chunk.substr(from, nl - from));
      if (s.id >= 0) submits.push_back(s);
    }
  }
  ASSERT_EQ(submits.size(), 3u) << miner.log();
  for (const Submit& s : submits) {
    EXPECT_EQ(s.session, "sess-n");
    EXPECT_EQ(s.job_id, "job-N");
    expect_valid_share(s, kHashA, "");
  }
  EXPECT_NE(miner.log().find("extranonce_len=0"), std::string::npos) << miner.log();
}

// A login reply whose job cannot be mined keeps the session: the job is skipped
// with its reason, and the next job is mined and submitted under that session.
TEST(QpowFakePool, LoginReplyWithAnUnusableJobKeepsTheSession) {
  FakePool pool;
  ASSERT_TRUE(pool.ok());
  Miner miner(quantus_args(pool.port(), {}));
  ASSERT_TRUE(pool.accept_conn(60000)) << miner.log();
  EXPECT_NE(pool.read_line(10000).find("\"method\":\"login\""), std::string::npos);
  ASSERT_TRUE(pool.send_line(login_reply("sess-u", "job-U", kHashA, "\"00zz\"")));
  ASSERT_TRUE(miner.wait_log("[net] login job skipped (extranonce is not hex), waiting for the next job\n", 10000))
      << miner.log();
  ASSERT_TRUE(pool.send_line(job_notify("job-B", kHashB)));
  const Submit s = next_submit(pool);
  EXPECT_EQ(s.session, "sess-u") << miner.log();
  EXPECT_EQ(s.job_id, "job-B");
  expect_valid_share(s, kHashB);
  EXPECT_FALSE(pool.accept_conn(100)) << "no second login\n" << miner.log();
  const std::string out = miner.log();
  EXPECT_EQ(out.find("login parse failed"), std::string::npos) << out;
  EXPECT_EQ(out.find("mine job=job-U"), std::string::npos) << out;
}

}  // namespace
