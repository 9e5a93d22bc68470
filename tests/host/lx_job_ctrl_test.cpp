// ctest-labels: threaded
#include "host/lx_job_ctrl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "host/lx_loop.h"
#include "host/lx_pool.h"

namespace {

class JobCtrl : public ::testing::Test {
 protected:
  void SetUp() override {
    lx_session_install_pool_handlers();  // job messages in the inbox are told by the dialects
    lx_job_mine_end();
    lx_pool_inbox_clear();
  }
  void TearDown() override { lx_job_mine_end(); }
};

TEST_F(JobCtrl, RequestWhileIdleDoesNotCancelTheNextJob) {
  lx_job_request_cancel();
  EXPECT_EQ(lx_job_should_cancel(), 0);
  lx_job_mine_begin("a:0011");
  EXPECT_EQ(lx_job_should_cancel(), 0);
}

TEST_F(JobCtrl, RequestCancelsUntilTheNextJobBegins) {
  lx_job_mine_begin("job5:00");
  lx_job_request_cancel();
  EXPECT_EQ(lx_job_should_cancel(), 1);
  EXPECT_EQ(lx_job_should_cancel(), 1);
  lx_job_mine_begin("job6:00");
  EXPECT_EQ(lx_job_should_cancel(), 0);
  EXPECT_EQ(lx_job_mine_end(), 1);
  EXPECT_EQ(lx_job_mine_end(), 0);
  EXPECT_EQ(lx_job_should_cancel(), 0);
}

TEST_F(JobCtrl, LostConnectionCancelsOnlyAMiningJob) {
  lx_pool_mark_conn_lost();
  EXPECT_EQ(lx_job_should_cancel(), 0);
  lx_job_mine_begin("x:1");
  EXPECT_EQ(lx_job_should_cancel(), 1);
  lx_job_mine_end();
  // A new reader clears the flag again; start one on no socket and stop it.
  lx_pool_reader_start();
  lx_pool_reader_stop();
  EXPECT_EQ(lx_pool_conn_lost(), 0);
}

TEST_F(JobCtrl, LongKeysAreCutAndThenDoNotMatch) {
  const std::string key(400, 'k');
  lx_job_mine_begin(key.c_str());
  EXPECT_EQ(std::string(lx_job_mining_key()), key.substr(0, 319));
  EXPECT_EQ(lx_job_key_matches(key.c_str()), 0);
  EXPECT_EQ(lx_job_key_matches(key.substr(0, 319).c_str()), 1);
  EXPECT_EQ(lx_job_key_matches(nullptr), 0);
}

TEST_F(JobCtrl, KeyTextIsCanonicalLowerCase) {
  char upper[kJobKeyCap], lower[kJobKeyCap];
  lx_job_key_text("J1", "ABCDEF0123456789FFFF", upper, sizeof upper);
  lx_job_key_text("J1", "abcdef0123456789", lower, sizeof lower);
  EXPECT_STREQ(upper, "J1:abcdef0123456789");
  EXPECT_STREQ(upper, lower);
  char shortkey[kJobKeyCap];
  lx_job_key_text("id", "AB", shortkey, sizeof shortkey);
  EXPECT_STREQ(shortkey, "id:ab");
  const std::string long_id(400, 'i');
  char cut[kJobKeyCap];
  lx_job_key_text(long_id.c_str(), "00", cut, sizeof cut);
  EXPECT_EQ(std::string(cut).size(), 319u);
}

TEST_F(JobCtrl, AJobWaitingInTheInboxCancelsAJobBegunAfterIt) {
  pool_inbox_push("{\"method\":\"mining.notify\",\"params\":{}}");
  lx_job_mine_begin("older:00");
  EXPECT_EQ(lx_job_should_cancel(), 1);
  lx_job_mine_end();
  lx_pool_inbox_clear();
  pool_inbox_push("{\"id\":3,\"method\":\"client.show_message\"}");
  lx_job_mine_begin("fine:00");
  EXPECT_EQ(lx_job_should_cancel(), 0);
  lx_pool_inbox_clear();
}

// A repeat of the job being begun is no newer job: were it to cancel the job,
// the session loop would then skip the repeat as a duplicate and mine nothing.
TEST_F(JobCtrl, ARepeatOfTheSameJobWaitingInTheInboxDoesNotCancelIt) {
  const std::string header = "ABCDEF0123456789" + std::string(136, '0');
  const std::string notify = "{\"method\":\"mining.notify\",\"params\":{\"job_id\":\"J7\",\"header\":\"" +
                             header + "\"}}";
  char key[kJobKeyCap];
  lx_job_key_text("J7", header.c_str(), key, sizeof key);
  pool_inbox_push(notify.c_str());
  lx_job_mine_begin(key);
  EXPECT_EQ(lx_job_should_cancel(), 0) << "the same job id and header";
  lx_job_mine_end();
  lx_job_mine_begin("J6:abcdef0123456789");
  EXPECT_EQ(lx_job_should_cancel(), 1) << "another job id";
  lx_job_mine_end();
  lx_pool_inbox_clear();
  // A job message whose key cannot be read still counts as a newer job.
  pool_inbox_push("{\"method\":\"mining.notify\",\"params\":{\"job_id\":\"J7\"}}");
  lx_job_mine_begin(key);
  EXPECT_EQ(lx_job_should_cancel(), 1);
  lx_pool_inbox_clear();
}

// The reader compares keys and cancels while the main thread begins jobs.
TEST_F(JobCtrl, KeyAndEpochsAreRaceFreeAcrossThreads) {
  std::atomic<bool> done{false};
  std::thread reader([&] {
    int matches = 0;
    while (!done.load()) {
      if (lx_job_mining_active()) {
        matches += lx_job_key_matches("job:even");
        const std::string k = lx_job_mining_key();
        EXPECT_TRUE(k == "job:even" || k == "job:odd") << k;
        lx_job_request_cancel();
      }
    }
    (void)matches;
  });
  for (int i = 0; i < 2000; ++i) {
    lx_job_mine_begin(i % 2 ? "job:odd" : "job:even");
    (void)lx_job_should_cancel();
    lx_job_mine_end();
  }
  done.store(true);
  reader.join();
}

}  // namespace
