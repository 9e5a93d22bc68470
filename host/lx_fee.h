// Developer-fee accounting: a debt of work units (hash tiles for pearl,
// microseconds of hashing for quantus) that decides which wallet the pool
// session authorizes with. Process-wide state without a lock: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int { kFeeAlgoPearl = 0, kFeeAlgoQuantus = 1 };

// Fee unit of quantus: 10 s of hashing, in microseconds.
constexpr uint64_t kFeeQuantusUnitMicros = 10000000ull;
// The first cycle starts after kFeeSeedUnits * T of user work, later ones after
// kFeeThresholdUnits * T; fee work repays kFeeThresholdUnits per unit.
constexpr uint64_t kFeeSeedUnits = 50;
constexpr uint64_t kFeeThresholdUnits = 100;
constexpr size_t kFeeWalletCap = 256;

// fee_requested 0 (a mock run) turns the fee off silently; a missing user
// wallet, an empty fee wallet or equal wallets turn it off with a message.
void lx_fee_init(const char* user_wallet, int fee_requested, int algo);
void lx_fee_set_tiles_per_matrix(uint64_t tiles);
void lx_fee_on_authorized();
// The pool refused the wallet just sent (was_fee_wallet: lx_fee_next_is_dev()
// when it was sent). A refused fee wallet turns the fee off for the run, so that
// a pool which does not know it cannot keep the miner from mining for its user.
void lx_fee_on_refused(int was_fee_wallet);
const char* lx_fee_wallet();
void lx_fee_prepare_matrix();
int lx_fee_next_is_dev();
int lx_fee_needs_switch();
void lx_fee_note_tiles(uint64_t units);
uint64_t lx_fee_debt();
uint64_t lx_fee_tiles_per_matrix();
uint64_t lx_fee_threshold();
int lx_fee_enabled();
// "%.1f s" of units / 1e6 for quantus, "%llu tiles" for pearl.
char* lx_fee_format(uint64_t units, char* buf, size_t size);
