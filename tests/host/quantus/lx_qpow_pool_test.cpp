// Quantus pool dialect without a socket: job and login-reply parsing from a
// table of texts, request texts with escaping, the pending slot.
#include "host/quantus/lx_qpow_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/lx_util.h"

namespace {

const std::string kHash64 = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const std::string kTarget128 = std::string(8, '0') + std::string(120, 'f');

std::string job_text(const std::string& members) { return "{\"method\":\"job\",\"params\":{\"job\":{" + members + "}}}"; }

std::string members(const std::string& job_id, const std::string& mh, const std::string& target,
                    const std::string& extra = "") {
  return "\"job_id\":\"" + job_id + "\",\"mining_hash\":\"" + mh + "\",\"target\":\"" + target + "\"" + extra;
}

struct JobCase {
  const char* name;
  std::string text;
  int accepted;
  int extranonce_len;
};

TEST(QpowPoolParseJob, TableOfForms) {
  const std::string upper = "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF";
  const JobCase cases[] = {
      {"plain", job_text(members("j1", kHash64, kTarget128)), 1, 0},
      {"upper-case hash", job_text(members("j1", upper, kTarget128)), 1, 0},
      {"hash 62 digits", job_text(members("j1", kHash64.substr(2), kTarget128)), 0, 0},
      {"hash 63 digits", job_text(members("j1", kHash64.substr(1), kTarget128)), 0, 0},
      {"hash 65 digits", job_text(members("j1", kHash64 + "a", kTarget128)), 0, 0},
      {"hash 66 digits", job_text(members("j1", kHash64 + "ab", kTarget128)), 0, 0},
      {"hash not hex", job_text(members("j1", "zz" + kHash64.substr(2), kTarget128)), 0, 0},
      {"target 126 digits", job_text(members("j1", kHash64, kTarget128.substr(2))), 0, 0},
      {"target 130 digits", job_text(members("j1", kHash64, kTarget128 + "00")), 0, 0},
      {"no target", job_text("\"job_id\":\"j1\",\"mining_hash\":\"" + kHash64 + "\""), 0, 0},
      {"extranonce 4 bytes", job_text(members("j1", kHash64, kTarget128, ",\"extranonce\":\"00131609\"")), 1, 4},
      {"extranonce empty", job_text(members("j1", kHash64, kTarget128, ",\"extranonce\":\"\"")), 1, 0},
      // null is how some pools say "no extranonce".
      {"extranonce null", job_text(members("j1", kHash64, kTarget128, ",\"extranonce\":null")), 1, 0},
      {"extranonce null spaced", job_text(members("j1", kHash64, kTarget128, ",\"extranonce\": null ")), 1, 0},
      {"extranonce nullx", job_text(members("j1", kHash64, kTarget128, ",\"extranonce\":nullx")), 0, 0},
      {"extranonce odd", job_text(members("j1", kHash64, kTarget128, ",\"extranonce\":\"123\"")), 0, 0},
      {"extranonce 32 bytes", job_text(members("j1", kHash64, kTarget128, ",\"extranonce\":\"" + kHash64 + "\"")), 1,
       32},
      {"extranonce 66 digits",
       job_text(members("j1", kHash64, kTarget128, ",\"extranonce\":\"" + kHash64 + "00\"")), 0, 0},
      // A present but unusable extranonce refuses the job instead of mining without it.
      {"extranonce 68 digits",
       job_text(members("j1", kHash64, kTarget128, ",\"extranonce\":\"" + kHash64 + "0000\"")), 0, 0},
      {"extranonce number", job_text(members("j1", kHash64, kTarget128, ",\"extranonce\":1234")), 0, 0},
      {"extranonce bad escape", job_text(members("j1", kHash64, kTarget128, ",\"extranonce\":\"00\\n1\"")), 0, 0},
      {"extranonce not hex", job_text(members("j1", kHash64, kTarget128, ",\"extranonce\":\"00zz\"")), 0, 0},
      // An empty job id would be mined and submitted as "job_id":"".
      {"empty job id", job_text(members("", kHash64, kTarget128)), 0, 0},
      {"job id 127", job_text(members(std::string(127, 'a'), kHash64, kTarget128)), 1, 0},
      {"job id 128", job_text(members(std::string(128, 'a'), kHash64, kTarget128)), 0, 0},
      {"job id control char", job_text(members("a\tb", kHash64, kTarget128)), 0, 0},
      {"no job id", job_text("\"mining_hash\":\"" + kHash64 + "\",\"target\":\"" + kTarget128 + "\""), 0, 0},
  };
  for (const JobCase& c : cases) {
    LxQpowJob job;
    std::memset(&job, 0x5a, sizeof(job));
    EXPECT_EQ(lx_qpow_pool_parse_job(c.text.c_str(), &job), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_EQ(job.extranonce_len, c.extranonce_len) << c.name;
    }
  }
  LxQpowJob job;
  EXPECT_EQ(lx_qpow_pool_parse_job(nullptr, &job), 0);
  EXPECT_EQ(lx_qpow_pool_parse_job("{}", nullptr), 0);
}

// The reason that goes into the log when a job is skipped.
TEST(QpowPoolParseJob, RefusalNamesTheReason) {
  struct Case { std::string text; const char* why; };
  const Case cases[] = {
      {job_text(members("j1", kHash64, kTarget128)), nullptr},
      {job_text(members("j1", kHash64, kTarget128, ",\"extranonce\":null")), nullptr},
      {job_text("\"mining_hash\":\"" + kHash64 + "\",\"target\":\"" + kTarget128 + "\""),
       "job id missing, too long or badly escaped"},
      {job_text(members("", kHash64, kTarget128)), "empty job id"},
      {job_text(members("j1", kHash64.substr(2), kTarget128)), "mining hash missing or not 64 hex digits"},
      {job_text(members("j1", kHash64, kTarget128 + "00")), "target missing or not 128 hex digits"},
      {job_text(members("j1", kHash64, kTarget128, ",\"extranonce\":7")), "extranonce is not a short hex string"},
      {job_text(members("j1", kHash64, kTarget128, ",\"extranonce\":\"123\"")),
       "extranonce has an odd number of hex digits"},
      {job_text(members("j1", kHash64, kTarget128, ",\"extranonce\":\"" + kHash64 + "00\"")),
       "extranonce is longer than 32 bytes"},
      {job_text(members("j1", kHash64, kTarget128, ",\"extranonce\":\"00zz\"")), "extranonce is not hex"},
  };
  for (const Case& c : cases) {
    LxQpowJob job;
    const char* why = lx_qpow_pool_job_refusal(c.text.c_str(), &job);
    EXPECT_STREQ(why, c.why) << c.text;
    EXPECT_EQ(lx_qpow_pool_parse_job(c.text.c_str(), &job), c.why ? 0 : 1) << "the same verdict";
  }
}

TEST(QpowPoolParseJob, FieldsOfTheNotificationForm) {
  const std::string text =
      "{\"jsonrpc\":\"2.0\",\"method\":\"job\",\"params\":{\"clean_jobs\":true,\"job\":{\"algo\":\"qpow-poseidon2\","
      "\"difficulty\":10000000000,\"extranonce\":\"0012e986\",\"job_id\":\"70257-10000000000\",\"mining_hash\":\"" +
      kHash64 + "\",\"seq\":70257,\"target\":\"" + kTarget128 + "\"}}}";
  LxQpowJob job;
  ASSERT_EQ(lx_qpow_pool_parse_job(text.c_str(), &job), 1);
  EXPECT_STREQ(job.job_id, "70257-10000000000");
  EXPECT_DOUBLE_EQ(job.difficulty, 1e10);
  EXPECT_EQ(job.clean_jobs, 1);
  EXPECT_EQ(job.seq, 70257u);
  ASSERT_EQ(job.extranonce_len, 4);
  EXPECT_EQ(0, std::memcmp(job.extranonce, "\x00\x12\xe9\x86", 4));
  EXPECT_EQ(job.mining_hash[0], 0x00);
  EXPECT_EQ(job.mining_hash[31], 0xff);
  EXPECT_EQ(job.target[3], 0x00);
  EXPECT_EQ(job.target[4], 0xff);
  EXPECT_EQ(std::string(job.key), "70257-10000000000:0011223344556677");
}

TEST(QpowPoolParseJob, KeyKeepsCaseAndSmallMembers) {
  const std::string upper = "ABCDEF0123456789" + kHash64.substr(16);
  LxQpowJob a, b;
  ASSERT_EQ(lx_qpow_pool_parse_job(job_text(members("j", upper, kTarget128)).c_str(), &a), 1);
  ASSERT_EQ(lx_qpow_pool_parse_job(job_text(members("j", "abcdef0123456789" + kHash64.substr(16), kTarget128)).c_str(),
                                   &b),
            1);
  EXPECT_STREQ(a.key, "j:ABCDEF0123456789");
  EXPECT_STRNE(a.key, b.key);
  EXPECT_EQ(0, std::memcmp(a.mining_hash, b.mining_hash, 32));

  struct Flag { const char* extra; int clean; double diff; std::uint64_t seq; };
  const Flag flags[] = {
      {",\"clean_jobs\":true", 1, 0, 0},
      {",\"clean_jobs\": true", 1, 0, 0},
      {",\"clean_jobs\" : true", 0, 0, 0},
      {",\"clean_jobs\":false", 0, 0, 0},
      {",\"difficulty\":\"5\"", 0, 0, 0},
      {",\"difficulty\":2.5e3,\"seq\":70655", 0, 2500, 70655},
      {",\"seq\":-1", 0, 0, ~0ULL},
      {",\"seq\":9223372036854775808", 0, 0, 1ULL << 63},
  };
  for (const Flag& f : flags) {
    LxQpowJob job;
    ASSERT_EQ(lx_qpow_pool_parse_job(job_text(members("j", kHash64, kTarget128, f.extra)).c_str(), &job), 1) << f.extra;
    EXPECT_EQ(job.clean_jobs, f.clean) << f.extra;
    EXPECT_DOUBLE_EQ(job.difficulty, f.diff) << f.extra;
    EXPECT_EQ(job.seq, f.seq) << f.extra;
  }
}

TEST(QpowPoolLoginReply, Forms) {
  const std::string job = "\"job\":{" + members("70655-1", kHash64, kTarget128, ",\"extranonce\":\"00131609\"") + "}";
  struct Case { const char* name; std::string text; int accepted; const char* session; };
  const Case cases[] = {
      {"standard", "{\"id\":1,\"result\":{\"extensions\":[\"keepalive\"],\"id\":\"sess-1\"," + job + ",\"status\":\"OK\"}}",
       1, "sess-1"},
      {"no id after result", "{\"id\":1,\"result\":{" + job + "}}", 0, ""},
      {"only id before result", "{\"id\":\"sess\",\"result\":{" + job + "}}", 0, ""},
      {"empty id", "{\"id\":1,\"result\":{\"id\":\"\"," + job + "}}", 0, ""},
      {"id 79 characters", "{\"result\":{\"id\":\"" + std::string(79, 's') + "\"," + job + "}}", 1, nullptr},
      {"id 80 characters", "{\"result\":{\"id\":\"" + std::string(80, 's') + "\"," + job + "}}", 0, ""},
      {"error reply", "{\"id\":1,\"error\":{\"code\":-1,\"message\":\"bad login\"}}", 0, ""},
      {"broken job", "{\"result\":{\"id\":\"s\",\"job\":{\"job_id\":\"x\"}}}", 0, nullptr},
  };
  for (const Case& c : cases) {
    char session[kQpowSessionIdCap];
    LxQpowJob out;
    EXPECT_EQ(lx_qpow_pool_parse_login_result(c.text.c_str(), session, sizeof(session), &out), c.accepted) << c.name;
    if (c.session) {
      EXPECT_STREQ(session, c.session) << c.name;
    }
    if (c.accepted) {
      EXPECT_EQ(out.extranonce_len, 4) << c.name;
    }
  }
  // Without a record only the session id matters.
  char session[kQpowSessionIdCap];
  EXPECT_EQ(lx_qpow_pool_parse_login_result("{\"result\":{\"id\":\"s2\"}}", session, sizeof(session), nullptr), 1);
  EXPECT_STREQ(session, "s2");
}

TEST(QpowPoolRequests, LoginTextAndEscaping) {
  EXPECT_EQ(lx_qpow_pool_login_text(1, "wal", "rig01", "lumivexo/0.5"),
            "{\"id\":1,\"method\":\"login\",\"params\":{\"login\":\"wal.rig01\",\"pass\":\"rig01\",\"agent\":"
            "\"lumivexo/0.5\"}}");
  EXPECT_EQ(lx_qpow_pool_login_text(-3, "wal", "", ""),
            "{\"id\":-3,\"method\":\"login\",\"params\":{\"login\":\"wal\",\"pass\":\"x\",\"agent\":\"\"}}");
  EXPECT_EQ(lx_qpow_pool_login_text(2, nullptr, nullptr, nullptr),
            "{\"id\":2,\"method\":\"login\",\"params\":{\"login\":\"\",\"pass\":\"x\",\"agent\":\"lumivexo/1.0\"}}");
  EXPECT_EQ(lx_qpow_pool_login_text(4, "w", "a\"b\\c\x01", "x"),
            "{\"id\":4,\"method\":\"login\",\"params\":{\"login\":\"w.a\\\"b\\\\c\\u0001\",\"pass\":\"a\\\"b\\\\c\\u0001\","
            "\"agent\":\"x\"}}");
  // Escaping can make a value six times longer; nothing may be cut off.
  const std::string worker(60, '\x1f');
  const std::string wallet(255, '"');
  const std::string text = lx_qpow_pool_login_text(5, wallet.c_str(), worker.c_str(), "a");
  EXPECT_EQ(text.size(), std::string("{\"id\":5,\"method\":\"login\",\"params\":{\"login\":\"\",\"pass\":\"\",\"agent\":\"a\"}}")
                                 .size() +
                             2 * 255 + 1 + 6 * 60 + 6 * 60);
  EXPECT_EQ(text.substr(text.size() - 15), "\",\"agent\":\"a\"}}");
  EXPECT_EQ(lx_json_escape("\x7f\xc3\xa9"), "\x7f\xc3\xa9");
  EXPECT_EQ(lx_json_escape(nullptr), "");
}

TEST(QpowPoolRequests, SubmitText) {
  std::uint8_t nonce[64] = {};
  nonce[0] = 0xab;
  nonce[63] = 0x01;
  EXPECT_EQ(lx_qpow_pool_submit_text(7, "s\"1", "j-1", nonce),
            "{\"id\":7,\"method\":\"submit\",\"params\":{\"id\":\"s\\\"1\",\"job_id\":\"j-1\",\"nonce\":\"ab" +
                std::string(124, '0') + "01\"}}");
}

TEST(QpowPoolState, PendingSlotAndSession) {
  lx_qpow_pool_clear();
  EXPECT_EQ(lx_qpow_pool_take_pending(nullptr), 0);
  lx_qpow_pool_set_session_id(std::string(100, 'q').c_str());
  EXPECT_EQ(std::strlen(lx_qpow_pool_session_id()), 79u);
  lx_qpow_pool_set_session_id(nullptr);
  EXPECT_STREQ(lx_qpow_pool_session_id(), "");
  EXPECT_EQ(lx_qpow_pool_set_active(5), 0);
  EXPECT_EQ(lx_qpow_pool_set_active(0), 1);
}

}  // namespace
