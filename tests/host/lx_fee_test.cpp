#include "host/lx_fee.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
const char* kUser = "user-wallet-for-tests";

TEST(Fee, PearlScheduleSeedsCyclesAndRepaysWithOneMatrix) {
  lx_fee_init(kUser, 1, kFeeAlgoPearl);
  ASSERT_EQ(lx_fee_enabled(), 1);
  EXPECT_EQ(lx_fee_debt(), 0u);
  EXPECT_STREQ(lx_fee_wallet(), kUser);
  lx_fee_set_tiles_per_matrix(1000);
  EXPECT_EQ(lx_fee_debt(), 50000u);
  EXPECT_EQ(lx_fee_threshold(), 100000u);
  lx_fee_note_tiles(49999);
  lx_fee_prepare_matrix();
  EXPECT_EQ(lx_fee_next_is_dev(), 0);
  lx_fee_note_tiles(1);
  lx_fee_prepare_matrix();
  EXPECT_EQ(lx_fee_next_is_dev(), 1);
  EXPECT_EQ(lx_fee_needs_switch(), 1);
  EXPECT_STREQ(lx_fee_wallet(), LX_FEE_WALLET_PEARL);
  lx_fee_on_authorized();
  EXPECT_EQ(lx_fee_needs_switch(), 0);
  lx_fee_note_tiles(1000);
  EXPECT_EQ(lx_fee_debt(), 0u);
  EXPECT_EQ(lx_fee_next_is_dev(), 0);
  EXPECT_EQ(lx_fee_needs_switch(), 1) << "still authorized with the fee wallet";
  lx_fee_on_authorized();
  EXPECT_EQ(lx_fee_needs_switch(), 0);
  EXPECT_STREQ(lx_fee_wallet(), kUser);
}

TEST(Fee, PearlCycleEndsOnceTheDebtIsBelowTheThreshold) {
  lx_fee_init(kUser, 1, kFeeAlgoPearl);
  lx_fee_set_tiles_per_matrix(10);
  lx_fee_note_tiles(1000);  // debt 1500
  lx_fee_prepare_matrix();
  ASSERT_EQ(lx_fee_next_is_dev(), 1);
  lx_fee_note_tiles(4);  // 1500 - 400 = 1100, still >= 1000
  EXPECT_EQ(lx_fee_debt(), 1100u);
  EXPECT_EQ(lx_fee_next_is_dev(), 1);
  lx_fee_note_tiles(2);  // 900 < 1000
  EXPECT_EQ(lx_fee_debt(), 900u);
  EXPECT_EQ(lx_fee_next_is_dev(), 0);
}

TEST(Fee, TChangesKeepTheDebt) {
  lx_fee_init(kUser, 1, kFeeAlgoPearl);
  lx_fee_set_tiles_per_matrix(0);
  EXPECT_EQ(lx_fee_tiles_per_matrix(), 0u);
  lx_fee_set_tiles_per_matrix(100);
  lx_fee_set_tiles_per_matrix(100);
  EXPECT_EQ(lx_fee_debt(), 5000u);
  testing::internal::CaptureStdout();
  lx_fee_set_tiles_per_matrix(200);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[fee] T changed 100 tiles -> 200 tiles (threshold 100*T)\n");
  EXPECT_EQ(lx_fee_tiles_per_matrix(), 200u);
  EXPECT_EQ(lx_fee_debt(), 5000u);
}

TEST(Fee, NotesThatChangeNothing) {
  lx_fee_init(kUser, 1, kFeeAlgoPearl);
  lx_fee_set_tiles_per_matrix(10);
  lx_fee_note_tiles(0);
  EXPECT_EQ(lx_fee_debt(), 500u);
  lx_fee_init(kUser, 0, kFeeAlgoPearl);  // a mock run
  lx_fee_set_tiles_per_matrix(10);
  lx_fee_note_tiles(12345);
  EXPECT_EQ(lx_fee_debt(), 0u);
  EXPECT_EQ(lx_fee_enabled(), 0);
  EXPECT_STREQ(lx_fee_wallet(), kUser);
}

TEST(Fee, DebtSaturatesAndHugeFeeNotesClearIt) {
  lx_fee_init(kUser, 1, kFeeAlgoPearl);
  lx_fee_set_tiles_per_matrix(1);
  lx_fee_note_tiles(kMax - 10);
  EXPECT_EQ(lx_fee_debt(), kMax);
  lx_fee_note_tiles(kMax);
  EXPECT_EQ(lx_fee_debt(), kMax);
  lx_fee_prepare_matrix();
  ASSERT_EQ(lx_fee_next_is_dev(), 1);
  lx_fee_note_tiles(kMax / 100 + 1);
  EXPECT_EQ(lx_fee_debt(), 0u);
  EXPECT_EQ(lx_fee_next_is_dev(), 0);
}

TEST(Fee, QuantusCycleLastsUntilTheDebtIsRepaid) {
  lx_fee_init(kUser, 1, kFeeAlgoQuantus);
  lx_fee_set_tiles_per_matrix(kFeeQuantusUnitMicros);
  EXPECT_EQ(lx_fee_debt(), 500000000u);
  lx_fee_note_tiles(499999999);
  lx_fee_prepare_matrix();
  EXPECT_EQ(lx_fee_next_is_dev(), 0);
  lx_fee_note_tiles(1);
  lx_fee_prepare_matrix();
  ASSERT_EQ(lx_fee_next_is_dev(), 1);
  lx_fee_note_tiles(9999999);  // 1e9 - 999999900 = 100 left
  EXPECT_EQ(lx_fee_debt(), 100u);
  EXPECT_EQ(lx_fee_next_is_dev(), 1) << "quantus repays the whole debt";
  testing::internal::CaptureStdout();
  lx_fee_note_tiles(1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[fee] debt 0.0 s: fee cycle complete\n");
  EXPECT_EQ(lx_fee_next_is_dev(), 0);
  char buf[32];
  EXPECT_STREQ(lx_fee_format(1500000, buf, sizeof buf), "1.5 s");
}

TEST(Fee, DisabledWithoutAWalletOrWithTheFeeWallet) {
  struct Case {
    const char* wallet;
    int algo;
  } cases[] = {{nullptr, kFeeAlgoPearl}, {"", kFeeAlgoPearl}, {LX_FEE_WALLET_PEARL, kFeeAlgoPearl},
               {LX_FEE_WALLET_QUANTUS, kFeeAlgoQuantus}};
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    lx_fee_init(c.wallet, 1, c.algo);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lx_fee_enabled(), 0) << (c.wallet ? c.wallet : "(null)");
    EXPECT_EQ(err, "[fee] disabled (missing wallet, or user wallet equals fee wallet)\n");
    lx_fee_set_tiles_per_matrix(5);
    EXPECT_EQ(lx_fee_debt(), 0u);
    EXPECT_EQ(lx_fee_needs_switch(), 0);
  }
}

TEST(Fee, PearlFormatAndMessages) {
  lx_fee_init(kUser, 1, kFeeAlgoPearl);
  testing::internal::CaptureStdout();
  lx_fee_set_tiles_per_matrix(7);
  lx_fee_note_tiles(350);
  lx_fee_prepare_matrix();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[fee] debt seeded at 50*T = 350 tiles (T=7 tiles)\n"
            "[fee] debt 700 tiles >= 100*T (700 tiles): starting fee cycle\n");
}

}  // namespace
