#include "host/lx_stratum.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "host/lx_job_ctrl.h"
#include "host/lx_json_frame.h"
#include "host/lx_pool.h"
#include "host/lx_target.h"
#include "tests/host/fake_pool.h"

namespace {

const std::string kHdrA = test_header_hex("aaaa000000000001");
const std::string kHdrB = test_header_hex("bbbb000000000002");
const std::string kTarget = "00000000ffff" + std::string(52, '0');

struct Parsed {
  int ok;
  char id[kJobIdCap];
  char header[kHeaderHexCap];
  char target[kTargetHexCap];
  int cert;
};

Parsed parse(const std::string& msg) {
  Parsed p{};
  p.ok = lx_pool_parse_notify(msg.c_str(), p.id, sizeof p.id, p.header, sizeof p.header, p.target,
                              sizeof p.target, &p.cert);
  return p;
}

// Drains the inbox into one text per message, "|" between them.
std::string inbox_contents() {
  std::string all;
  char buf[kNetBufSize];
  while (lx_pool_wait_line(buf, sizeof buf, 0) == 1) {
    if (!all.empty()) all += "|";
    all += buf;
  }
  return all;
}

class Stratum : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    reset_pool_session();
    lx_pool_set_difficulty(kDefaultPoolDifficulty);
    lx_pool_set_submit_inflight(0);
    // A fresh reader start clears a connection-lost flag of an earlier test.
    lx_pool_reader_start();
    lx_pool_reader_stop();
  }
};

TEST_F(Stratum, NotifyObjectForm) {
  const Parsed p = parse(notify_object("j1", kHdrA, kTarget));
  EXPECT_EQ(p.ok, 1);
  EXPECT_STREQ(p.id, "j1");
  EXPECT_EQ(std::string(p.header), kHdrA);
  EXPECT_EQ(std::string(p.target), kTarget);
  EXPECT_EQ(p.cert, 0);
  const Parsed no_target = parse(notify_object("j2", kHdrA));
  EXPECT_EQ(no_target.ok, 1);
  EXPECT_STREQ(no_target.target, "");
  EXPECT_EQ(parse("{\"method\":\"mining.notify\",\"params\":{\"header\":1}}").ok, 0);
}

TEST_F(Stratum, NotifyArrayForm) {
  struct Case {
    const char* name;
    std::string params;
    int ok;
    const char* id;
    bool has_target;
  } cases[] = {
      {"id, literal, target, header", "\"j7\",true,\"" + kTarget + "\",\"" + kHdrA + "\"", 1, "j7", true},
      {"header before target", "\"j8\", \"" + kHdrA + "\", \"" + kTarget + "\"", 1, "j8", true},
      {"empty strings passed over", "\"\",\"j9\",\"\",\"" + kHdrA + "\"", 1, "j9", false},
      {"object ends the walk", "\"j10\",{\"x\":1},\"" + kHdrA + "\"", 0, "j10", false},
      {"numbers and null passed over", "1,null,\"j11\",2.5,\"" + kHdrA + "\"", 1, "j11", false},
  };
  for (const Case& c : cases) {
    const Parsed p = parse("{\"id\":null,\"method\":\"mining.notify\",\"params\":[" + c.params + "]}");
    EXPECT_EQ(p.ok, c.ok) << c.name;
    EXPECT_STREQ(p.id, c.id) << c.name;
    if (c.ok) {
      EXPECT_EQ(std::string(p.header), kHdrA) << c.name;
    }
    EXPECT_EQ(std::string(p.target), c.has_target ? kTarget : "") << c.name;
  }
  EXPECT_EQ(parse("{\"method\":\"mining.notify\",\"params\": [\"j\",\"" + kHdrA + "\"]}").ok, 0)
      << "a blank after the colon is not the array form";
}

TEST_F(Stratum, CertVersionIsTruncatedWithinOneToThree) {
  const std::pair<const char*, int> cases[] = {{"2.7", 2}, {"1", 1}, {"3", 3}, {"0", 0}, {"4", 0}, {"-2", 0}};
  for (const auto& [text, want] : cases) {
    const std::string msg = "{\"method\":\"mining.notify\",\"params\":{\"job_id\":\"j\",\"header\":\"" + kHdrA +
                            "\",\"cert_version\":" + text + "}}";
    EXPECT_EQ(parse(msg).cert, want) << text;
  }
}

TEST_F(Stratum, SetDifficultyForms) {
  struct Case {
    const char* msg;
    double want;
  } cases[] = {
      {"{\"id\":null,\"method\":\"mining.set_difficulty\",\"params\":[64]}", 64},
      {"{\"id\":null,\"method\":\"mining.set_difficulty\",\"params\":[0]}", 64},
      {"{\"id\":null,\"method\":\"mining.set_difficulty\",\"params\":[-5]}", 64},
      {"{\"id\":null,\"method\":\"mining.set_difficulty\",\"params\":128}", 128},
      {"{\"id\":null,\"method\":\"mining.set_difficulty\",\"params\":{\"x\":1}}", 128},
      {"{\"method\":\"mining.set_difficulty\",\"params\":[ 0.5 ]}", 0.5},
  };
  for (const Case& c : cases) {
    pool_dispatch_line(c.msg);
    EXPECT_EQ(lx_pool_difficulty(), c.want) << c.msg;
  }
  EXPECT_EQ(inbox_contents(), "") << "set_difficulty never reaches the inbox";
}

TEST_F(Stratum, ResponsesAreLoggedAndClearTheSubmitFlag) {
  lx_pool_set_submit_inflight(1);
  testing::internal::CaptureStdout();
  pool_dispatch_line("{\"id\":4,\"result\":true,\"error\":null}");
  pool_dispatch_line("{\"id\":5,\"result\":false,\"error\":\"bad\x1b[2J\"}");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "[pool] submit response: {\"id\":4,\"result\":true,\"error\":null}\n"
            "[pool] jsonrpc: {\"id\":5,\"result\":false,\"error\":\"bad\\x1b[2J\"}\n");
  EXPECT_EQ(lx_pool_submit_inflight(), 0);
  EXPECT_EQ(inbox_contents(), "");
}

TEST_F(Stratum, OtherMessagesGoToTheInboxOnlyWhileIdle) {
  pool_dispatch_line("{\"id\":9,\"method\":\"client.show_message\",\"params\":[\"hi\"]}");
  lx_job_mine_begin("x:0");
  testing::internal::CaptureStdout();
  pool_dispatch_line("{\"id\":10,\"method\":\"client.reconnect\"}");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[pool] (during mine) {\"id\":10,\"method\":\"client.reconnect\"}\n");
  lx_job_mine_end();
  EXPECT_EQ(inbox_contents(), "{\"id\":9,\"method\":\"client.show_message\",\"params\":[\"hi\"]}");
}

// A notify whose text merely holds the words result or error is still a job.
TEST_F(Stratum, NotifyWithResponseWordsIsNotTakenForAResponse) {
  const std::string msg = notify_object("result-error-7", kHdrA);
  lx_pool_set_submit_inflight(1);
  pool_dispatch_line(msg.c_str());
  EXPECT_EQ(lx_pool_submit_inflight(), 1);
  EXPECT_EQ(inbox_contents(), msg);
}

TEST_F(Stratum, BadNotifiesAreDroppedSilently) {
  const std::string bad[] = {
      notify_object("short", kHdrA.substr(0, 150)),
      notify_object("nonhex", test_header_hex("zz")),
      "{\"method\":\"mining.notify\",\"params\":{\"job_id\":\"nohdr\"}}",
  };
  for (const std::string& m : bad) pool_dispatch_line(m.c_str());
  EXPECT_EQ(inbox_contents(), "");
}

TEST_F(Stratum, NotifyWhileMiningCancelsAndBecomesThePendingJob) {
  char key[kJobKeyCap];
  lx_job_key_text("A", kHdrA.c_str(), key, sizeof key);
  lx_job_mine_begin(key);
  // The same job again, even with the header in upper case, is no new job.
  std::string upper = kHdrA;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  pool_dispatch_line(notify_object("A", upper).c_str());
  EXPECT_EQ(lx_job_should_cancel(), 0);
  LxPearlJob job;
  EXPECT_EQ(lx_pool_take_pending_job(&job), 0);

  pool_dispatch_line(notify_object("B", kHdrB).c_str());
  EXPECT_EQ(lx_job_should_cancel(), 1);
  pool_dispatch_line(notify_object("C", kHdrB, kTarget).c_str());
  ASSERT_EQ(lx_pool_take_pending_job(&job), 1);
  EXPECT_STREQ(job.job_id, "C") << "only the newest stays pending";
  EXPECT_STREQ(job.target_hex, kTarget.c_str());
  EXPECT_EQ(job.target[6], 0xFFFF0000u);
  EXPECT_EQ(job.header[0], 0xbb);
  EXPECT_EQ(lx_pool_take_pending_job(&job), 0);
  lx_job_mine_end();
  EXPECT_EQ(inbox_contents(), "");
}

TEST_F(Stratum, PendingJobWithoutTargetUsesTheDifficulty) {
  lx_job_mine_begin("other:0");
  pool_dispatch_line("{\"method\":\"mining.set_difficulty\",\"params\":[64]}");
  pool_dispatch_line(notify_object("D", kHdrA).c_str());
  LxPearlJob job;
  ASSERT_EQ(lx_pool_take_pending_job(&job), 1);
  uint32_t want[kTargetWords];
  lx_pool_target_from_difficulty(want, 64);
  EXPECT_EQ(std::memcmp(job.target, want, sizeof want), 0);
  lx_job_mine_end();
}

// Only the newest job is ever mined: a queued notify makes older queued ones
// and an older pending one go, each reported.
TEST_F(Stratum, NewerNotifiesSupersedeQueuedAndPendingOnes) {
  pool_dispatch_line(notify_object("old1", kHdrA).c_str());
  pool_dispatch_line("{\"id\":1,\"method\":\"client.show_message\"}");
  testing::internal::CaptureStdout();
  pool_dispatch_line(notify_object("new1", kHdrB).c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[pool] notify job=old1 superseded by job=new1\n");
  EXPECT_EQ(inbox_contents(),
            "{\"id\":1,\"method\":\"client.show_message\"}|" + notify_object("new1", kHdrB));

  // A notify queued while idle, then a job begun from an older one: the newer
  // one in the inbox cancels it at once.
  pool_dispatch_line(notify_object("q", kHdrA).c_str());
  lx_job_mine_begin("p:0");
  EXPECT_EQ(lx_job_should_cancel(), 1);
  pool_dispatch_line(notify_object("r", kHdrB).c_str());
  EXPECT_EQ(inbox_contents(), "") << "the queued notify is older than the pending one";
  lx_job_mine_end();
  // A notify that arrives after the job ended replaces the pending one.
  pool_dispatch_line(notify_object("s", kHdrA).c_str());
  LxPearlJob job;
  EXPECT_EQ(lx_pool_take_pending_job(&job), 0);
  EXPECT_EQ(inbox_contents(), notify_object("s", kHdrA));
}

TEST_F(Stratum, SubmitBytesAndTheInFlightFlag) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(lx_pool_send_plain_proof_submit(lx_pool_unowned_conn(sv[0]), 12, "j\"1\x1f", "QUJD", 1234.4), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(lx_pool_submit_inflight(), 1);
  char buf[512] = {0};
  const ssize_t n = recv(sv[1], buf, sizeof buf - 1, 0);
  ASSERT_GT(n, 0);
  const std::string want =
      "{\"jsonrpc\":\"2.0\",\"id\":12,\"method\":\"mining.submit\",\"params\":{\"job_id\":\"j\\\"1\\u001f\","
      "\"plain_proof\":\"QUJD\",\"hs\":1234}}\n";
  std::string got(buf, static_cast<size_t>(n));
  while (got.size() < want.size()) {
    const ssize_t more = recv(sv[1], buf, sizeof buf - 1, 0);
    if (more <= 0) break;
    got.append(buf, static_cast<size_t>(more));
  }
  EXPECT_EQ(got, want);
  EXPECT_NE(out.find("[net] plain_proof submit job=j\"1\\x1f b64_len=4"), std::string::npos) << out;

  lx_pool_set_submit_inflight(0);
  close(sv[1]);
  testing::internal::CaptureStderr();
  EXPECT_EQ(lx_pool_send_plain_proof_submit(lx_pool_unowned_conn(sv[0]), 13, "j", nullptr, 1), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(lx_pool_submit_inflight(), 0) << "a failed send leaves no submission in flight";
  close(sv[0]);
}

TEST_F(Stratum, AuthorizeBytesAreExact) {
  FakePool pool;
  ASSERT_TRUE(pool.ok());
  ASSERT_EQ(lx_pool_connect("127.0.0.1", pool.port()), 1);
  ASSERT_TRUE(pool.accept_conn());
  ASSERT_EQ(lx_pool_send_authorize(1, "w\"x", "rig01", "agent/1"), 1);
  EXPECT_EQ(pool.read_line(),
            "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"mining.authorize\",\"params\":{\"wallet\":\"w\\\"x\","
            "\"worker\":\"rig01\",\"agent\":\"agent/1\"}}");
}

TEST_F(Stratum, RefusedAuthorizeEndsTheConnection) {
  FakePool pool;
  ASSERT_EQ(lx_pool_connect("127.0.0.1", pool.port()), 1);
  ASSERT_TRUE(pool.accept_conn());
  ASSERT_EQ(lx_pool_send_authorize(7, "w", "r", "a"), 1);
  pool_dispatch_line("{\"id\":6,\"result\":false,\"error\":null}");
  EXPECT_EQ(lx_pool_conn_lost(), 0) << "a reply to another id";
  testing::internal::CaptureStdout();
  pool_dispatch_line("{\"id\":7,\"result\":null,\"error\":{\"code\":24,\"message\":\"unknown wallet\"}}");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[net] authorize rejected: "), std::string::npos) << out;
  EXPECT_EQ(lx_pool_conn_lost(), 1);

  lx_pool_reader_start();  // clears the flag
  lx_pool_reader_stop();
  ASSERT_EQ(lx_pool_send_authorize(8, "w", "r", "a"), 1);
  pool_dispatch_line("{\"id\":8,\"result\":true,\"error\":null}");
  EXPECT_EQ(lx_pool_conn_lost(), 0);
  ASSERT_EQ(lx_pool_send_authorize(9, "w", "r", "a"), 1);
  pool_dispatch_line("{\"id\":9,\"result\":false}");
  EXPECT_EQ(lx_pool_conn_lost(), 1);
}

// Every valid message corrupted one byte at a time, framed as the reader frames
// it and dispatched idle and while mining: nothing crashes, nothing is lost
// silently, and the state stays usable.
TEST_F(Stratum, CorruptedMessagesNeverCrashTheDispatcher) {
  const std::string good[] = {
      notify_object("J", kHdrA, kTarget),
      "{\"id\":null,\"method\":\"mining.notify\",\"params\":[\"J\",true,\"" + kTarget + "\",\"" + kHdrB + "\"]}",
      "{\"id\":null,\"method\":\"mining.set_difficulty\",\"params\":[64]}",
      "{\"id\":3,\"result\":true,\"error\":null}",
  };
  const char replacements[] = {'{', '}', '[', ']', '"', '\\', ':', ',', 'x', '\x01', '\0'};
  testing::internal::CaptureStdout();
  for (int mining = 0; mining < 2; ++mining) {
    if (mining) lx_job_mine_begin("other:0");
    for (const std::string& msg : good) {
      for (size_t i = 0; i < msg.size(); ++i) {
        for (char r : replacements) {
          std::string bad = msg;
          bad[i] = r;
          bad = bad.c_str();  // a NUL cuts the text, as the reader's buffer would
          size_t len = 0;
          if (bad.empty() || lx_json_object_length(bad.data(), bad.size(), &len) != 1) continue;
          pool_dispatch_line(bad.substr(0, len).c_str());
        }
      }
    }
    lx_job_mine_end();
  }
  testing::internal::GetCapturedStdout();
  LxPearlJob job;
  lx_pool_take_pending_job(&job);
  inbox_contents();
  EXPECT_GT(lx_pool_difficulty(), 0);
  pool_dispatch_line(notify_object("after", kHdrA).c_str());
  EXPECT_EQ(inbox_contents(), notify_object("after", kHdrA));
}

}  // namespace
