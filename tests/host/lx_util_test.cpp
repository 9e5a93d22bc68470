// JSON scanners, hex, files, randomness and the send loop of the host helpers.
#include "host/lx_util.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

struct ValueCase {
  const char* text;
  const char* key;
  const char* expected;  // start of the found value, nullptr for none
};

TEST(JsonValue, FindsTheFirstMatchingKeyAtAnyDepth) {
  const ValueCase cases[] = {
      {"{\"id\":3}", "id", "3}"},
      {"{\"id\" \t\r\n: \t\r\n 7}", "id", "7}"},
      {"{\"params\":{\"id\":3},\"id\":9}", "id", "3},\"id\":9}"},
      // A value holding escaped quotes, the key word and a colon is never a key.
      {"{\"msg\":\"say \\\"id\\\": no\",\"id\":5}", "id", "5}"},
      {"{\"a\":\"id\",\"id\":1}", "id", "1}"},
      // Keys are compared raw: an escaped spelling does not match the plain one.
      {"{\"\\u0069d\":1}", "id", nullptr},
      {"{\"\\u0069d\":1}", "\\u0069d", "1}"},
      {"{\"id\"", "id", nullptr},            // text ends after the key
      {"{\"id\":", "id", ""},                // value position is the end of the text
      {"{\"x\":\"open", "id", nullptr},      // text ends inside a string
      {"{\"x\":\"ends\\", "id", nullptr},    // text ends right after a backslash
      {"{\"idx\":1,\"i\":2}", "id", nullptr},
      {"{\"id\"\v:1}", "id", nullptr},       // a control character before the colon
      {"", "id", nullptr},
  };
  for (const ValueCase& c : cases) {
    const char* got = lx_json_value(c.text, c.key);
    if (!c.expected) {
      EXPECT_EQ(got, nullptr) << c.text;
    } else {
      ASSERT_NE(got, nullptr) << c.text;
      EXPECT_STREQ(got, c.expected) << c.text;
    }
  }
  EXPECT_EQ(lx_json_value(nullptr, "id"), nullptr);
  EXPECT_EQ(lx_json_value("{\"\":1}", ""), nullptr);
}

struct StrCase {
  const char* text;
  int cap;
  int ok;
  const char* out;
};

TEST(JsonStr, UnescapesOnlyQuoteSlashAndBackslashWithoutTruncating) {
  const StrCase cases[] = {
      {"{\"k\":\"abc\"}", 16, 1, "abc"},
      {"{\"k\":\"a\\/b\"}", 16, 1, "a/b"},
      {"{\"k\":\"q\\\"q\\\\\"}", 16, 1, "q\"q\\"},
      {"{\"k\":\"line\\nbreak\"}", 32, 0, ""},
      {"{\"k\":\"\\u0041\"}", 32, 0, ""},
      {"{\"k\":\"tab\there\"}", 32, 0, ""},     // raw control character
      {"{\"k\":\"0123456789\"}", 10, 0, ""},
      {"{\"k\":\"0123456789\"}", 11, 1, "0123456789"},
      {"{\"k\":\"\"}", 1, 1, ""},
      {"{\"k\":12}", 16, 0, ""},
      {"{\"k\":\"unterminated", 64, 0, ""},
      {"{\"other\":\"x\"}", 16, 0, ""},
      {"{\"k\":\"caf\xc3\xa9\"}", 16, 1, "caf\xc3\xa9"},
  };
  for (const StrCase& c : cases) {
    char out[64];
    std::memset(out, 'X', sizeof out);
    EXPECT_EQ(lx_json_str(c.text, "k", out, c.cap), c.ok) << c.text;
    EXPECT_STREQ(out, c.out) << c.text;
  }
  char out[4] = "zz";
  EXPECT_EQ(lx_json_str("{\"k\":\"a\"}", "k", out, 0), 0);
  EXPECT_STREQ(out, "zz");  // capacity 0 leaves the buffer alone
  EXPECT_EQ(lx_json_str(nullptr, "k", out, 4), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(lx_json_str("{\"k\":\"a\"}", "k", nullptr, 4), 0);
}

TEST(JsonNum, ReadsFiniteNumbersOnly) {
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {"{\"d\":-0.5}", -0.5},
      {"{\"d\": 32}", 32.0},
      {"{\"d\":1e3,", 1000.0},
      {"{\"d\":\"5\"}", 0.0},
      {"{\"d\":1e400}", 0.0},
      {"{\"d\":nan}", 0.0},
      {"{\"d\":true}", 0.0},
      {"{\"d\":{\"x\":1}}", 0.0},
      {"{\"e\":4}", 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(lx_json_num(c.text, "d"), c.expected) << c.text;
  EXPECT_EQ(lx_json_num(nullptr, "d"), 0.0);
  EXPECT_EQ(lx_json_num("{\"d\":1}", ""), 0.0);
}

TEST(Hex, RoundTripsAndRefusesBadInput) {
  unsigned char b[4] = {0};
  EXPECT_EQ(lx_hex_to_bytes("0A0b", b, 4), 2);
  EXPECT_EQ(b[0], 0x0A);
  EXPECT_EQ(b[1], 0x0B);
  EXPECT_EQ(lx_hex_to_bytes("0A0b", b, 2), 2);
  const struct {
    const char* hex;
    int cap;
  } refused[] = {{"abc", 4}, {"", 4}, {"0g", 4}, {"zz", 4}, {"00112233", 3}, {"00", -1}};
  for (const auto& c : refused) EXPECT_EQ(lx_hex_to_bytes(c.hex, b, c.cap), 0) << c.hex;
  EXPECT_EQ(lx_hex_to_bytes(nullptr, b, 4), 0);
  EXPECT_EQ(lx_hex_to_bytes("00", nullptr, 4), 0);

  const unsigned char data[] = {0x00, 0x7f, 0x80, 0xff, 0xAB};
  char text[11];
  lx_bin_to_hex(data, sizeof data, text);
  EXPECT_STREQ(text, "007f80ffab");
  unsigned char back[5];
  ASSERT_EQ(lx_hex_to_bytes("007F80FFab", back, 5), 5);
  EXPECT_EQ(std::memcmp(back, data, 5), 0);
  char empty[1] = {'x'};
  lx_bin_to_hex(data, 0, empty);
  EXPECT_STREQ(empty, "");
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("lx_util_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(TempDir, TextFilesAreTrimmedAndBoundedByCapacity) {
  const std::string p = path("t.txt");
  ASSERT_EQ(lx_write_file_bin(p.c_str(), "abc\t \r\n", 7), 1);
  char buf[16];
  ASSERT_EQ(lx_read_file_text(p.c_str(), buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "abc\t");

  ASSERT_EQ(lx_write_file_bin(p.c_str(), "12345", 5), 1);
  EXPECT_EQ(lx_read_file_text(p.c_str(), buf, 6), 1);  // exactly capacity - 1
  EXPECT_STREQ(buf, "12345");
  EXPECT_EQ(lx_read_file_text(p.c_str(), buf, 5), 0);  // one byte more than fits

  ASSERT_EQ(lx_write_file_bin(p.c_str(), " \n", 2), 1);
  EXPECT_EQ(lx_read_file_text(p.c_str(), buf, sizeof buf), 0);  // nothing left
  EXPECT_EQ(lx_read_file_text(path("missing").c_str(), buf, sizeof buf), 0);
}

TEST_F(TempDir, BinaryFilesAndPaths) {
  const std::string p = path("b.bin");
  const unsigned char data[3] = {1, 2, 3};
  EXPECT_EQ(lx_file_exists(p.c_str()), 0);
  ASSERT_EQ(lx_write_file_bin(p.c_str(), data, 3), 1);
  EXPECT_EQ(lx_file_exists(p.c_str()), 1);
  unsigned char back[4] = {0};
  EXPECT_EQ(lx_read_file_bin(p.c_str(), back, 3), 1);
  EXPECT_EQ(std::memcmp(back, data, 3), 0);
  EXPECT_EQ(lx_read_file_bin(p.c_str(), back, 2), 1);  // longer file still reads
  EXPECT_EQ(lx_read_file_bin(p.c_str(), back, 4), 0);
  EXPECT_EQ(lx_write_file_bin(path("no/such/dir").c_str(), data, 3), 0);

  char rel[4096];
  std::snprintf(rel, sizeof rel, "%s/./b.bin", dir_.string().c_str());
  lx_path_abs(rel, sizeof rel);
  EXPECT_EQ(std::string(rel), std::filesystem::canonical(p).string());
  char missing[64] = "/no/such/file";
  lx_path_abs(missing, sizeof missing);
  EXPECT_STREQ(missing, "/no/such/file");
  char win[] = "a\\b\\c";
  lx_path_to_posix(win);
  EXPECT_STREQ(win, "a/b/c");
}

TEST(Workdir, IsTheDirectoryOfTheTestExecutable) {
  lx_init_workdir();
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(std::string(g_workdir), exe.substr(0, exe.rfind('/')));
}

TEST(Random, FillsBuffersAndNeverYieldsZero) {
  unsigned char a[32] = {0}, b[32] = {0};
  ASSERT_EQ(lx_random_bytes(a, sizeof a), 0);
  ASSERT_EQ(lx_random_bytes(b, sizeof b), 0);
  EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
  EXPECT_EQ(lx_random_bytes(nullptr, 4), -1);
  EXPECT_EQ(lx_random_bytes(a, 0), -1);
  for (int i = 0; i < 64; ++i) {
    uint64_t v = 0;
    ASSERT_EQ(lx_random_u64(&v), 0);
    EXPECT_NE(v, 0u);
  }
  EXPECT_EQ(lx_random_u64(nullptr), -1);
}

TEST(Clock, IsTheWallClock) {
  const double now = lx_now_sec();
  EXPECT_NEAR(now, static_cast<double>(time(nullptr)), 2.0);
}

TEST(Send, WritesTextAndNewlineAndSurvivesAClosedPeer) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  EXPECT_EQ(lx_send_json(fds[0], "{\"id\":1}"), 1);
  EXPECT_EQ(lx_send_json(fds[0], ""), 0);
  EXPECT_EQ(lx_send_json(fds[0], nullptr), 0);
  EXPECT_EQ(lx_send_all(fds[0], "", 0), 1);
  char buf[32] = {0};
  ASSERT_EQ(read(fds[1], buf, sizeof buf - 1), 9);
  EXPECT_STREQ(buf, "{\"id\":1}\n");

  close(fds[1]);
  // Without protection this send would raise SIGPIPE and end the test process.
  testing::internal::CaptureStderr();
  EXPECT_EQ(lx_send_json(fds[0], "{\"id\":2}"), 0);
  EXPECT_EQ(lx_send_all(fds[0], "x", 1), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("send: "), std::string::npos) << err;
  close(fds[0]);
}

// On a record socket every send call is one record: the text and its newline
// must come as one, or the newline trails the text (tens of ms later on TCP).
TEST(Send, TextAndNewlineLeaveInOneSend) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  const std::string text = "{\"id\":3,\"method\":\"submit\",\"params\":{\"nonce\":\"" + std::string(200, 'a') + "\"}}";
  ASSERT_EQ(lx_send_json(fds[0], text.c_str()), 1);
  char buf[512];
  const ssize_t n = recv(fds[1], buf, sizeof buf, 0);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), text + "\n");
  close(fds[0]);
  close(fds[1]);
}

TEST(JsonEscape, QuoteBackslashAndControlBytes) {
  EXPECT_EQ(lx_json_escape("a\"b\\c\x1f\x7f\xc3\xa9"), "a\\\"b\\\\c\\u001f\x7f\xc3\xa9");
  EXPECT_EQ(lx_json_escape(nullptr), "");
}

}  // namespace
