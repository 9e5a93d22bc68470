#include "lx_fee.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();

// The fee wallets come from the build settings; they are kept scrambled in the
// binary so that they do not stand out as plain strings. The first character is
// stored as is, every further one XOR a byte of a key shared by both tables.
constexpr std::array<unsigned char, 9> kWalletKey = {0x5a, 0x3c, 0x91, 0x27, 0xe4,
                                                     0x6b, 0x0f, 0xb8, 0x72};
constexpr size_t kWalletTableCap = 128;

struct ScrambledWallet {
  char first = 0;
  std::array<unsigned char, kWalletTableCap> rest{};
  size_t rest_len = 0;
};

template <size_t N>
constexpr ScrambledWallet scramble(const char (&text)[N]) {
  static_assert(N - 1 <= kWalletTableCap, "fee wallet too long");
  ScrambledWallet w;
  if (N <= 1) return w;
  w.first = text[0];
  for (size_t i = 1; i + 1 < N; ++i) {
    w.rest[i - 1] = static_cast<unsigned char>(text[i]) ^ kWalletKey[(i - 1) % kWalletKey.size()];
  }
  w.rest_len = N - 2;
  return w;
}

constexpr ScrambledWallet kPearlWallet = scramble(LX_FEE_WALLET_PEARL);
constexpr ScrambledWallet kQuantusWallet = scramble(LX_FEE_WALLET_QUANTUS);

void unscramble(const ScrambledWallet& w, char* out, size_t cap) {
  size_t n = 0;
  if (w.first && n + 1 < cap) out[n++] = w.first;
  for (size_t i = 0; i < w.rest_len && n + 1 < cap; ++i) {
    out[n++] = static_cast<char>(w.rest[i] ^ kWalletKey[i % kWalletKey.size()]);
  }
  out[n] = '\0';
}

int g_algo = kFeeAlgoPearl;
uint64_t g_tiles_per_matrix = 0;
uint64_t g_debt = 0;
int g_fee_active = 0;
int g_auth_is_dev = 0;
int g_enabled = 0;
char g_user_wallet[kFeeWalletCap];
char g_dev_wallet[kFeeWalletCap];

void reset_state(int enabled) {
  g_tiles_per_matrix = 0;
  g_debt = 0;
  g_fee_active = 0;
  g_auth_is_dev = 0;
  g_enabled = enabled;
}

bool is_quantus() { return g_algo == kFeeAlgoQuantus; }

// 100 * T, saturating.
uint64_t threshold_of(uint64_t t) {
  return t > kU64Max / kFeeThresholdUnits ? kU64Max : t * kFeeThresholdUnits;
}

void print_cycle_complete() {
  char debt[64];
  std::printf("[fee] debt %s: fee cycle complete\n", lx_fee_format(g_debt, debt, sizeof debt));
  std::fflush(stdout);
}

}  // namespace

void lx_fee_init(const char* user_wallet, int fee_requested, int algo) {
  g_algo = algo;
  std::snprintf(g_user_wallet, sizeof g_user_wallet, "%s", user_wallet ? user_wallet : "");
  unscramble(algo == kFeeAlgoQuantus ? kQuantusWallet : kPearlWallet, g_dev_wallet,
             sizeof g_dev_wallet);
  std::fflush(stdout);
  if (!fee_requested) {
    reset_state(0);
    return;
  }
  if (g_user_wallet[0] && g_dev_wallet[0] && std::strcmp(g_user_wallet, g_dev_wallet) != 0) {
    reset_state(1);
    return;
  }
  reset_state(0);
  if (algo == kFeeAlgoQuantus && !g_dev_wallet[0]) {
    std::fprintf(stderr, "[fee] disabled for quantus (no fee wallet encoded yet)\n");
  } else {
    std::fprintf(stderr, "[fee] disabled (missing wallet, or user wallet equals fee wallet)\n");
  }
}

void lx_fee_set_tiles_per_matrix(uint64_t tiles) {
  if (tiles == 0) return;
  char a[64], b[64];
  if (g_tiles_per_matrix == 0) {
    g_tiles_per_matrix = tiles;
    if (g_enabled) {
      g_debt = tiles > kU64Max / kFeeSeedUnits ? kU64Max : tiles * kFeeSeedUnits;
      std::printf("[fee] debt seeded at 50*T = %s (T=%s)\n", lx_fee_format(g_debt, a, sizeof a),
                  lx_fee_format(tiles, b, sizeof b));
      std::fflush(stdout);
    }
    return;
  }
  if (tiles != g_tiles_per_matrix) {
    std::printf("[fee] T changed %s -> %s (threshold 100*T)\n",
                lx_fee_format(g_tiles_per_matrix, a, sizeof a), lx_fee_format(tiles, b, sizeof b));
    std::fflush(stdout);
    g_tiles_per_matrix = tiles;
  }
}

void lx_fee_on_authorized() { g_auth_is_dev = g_enabled && g_fee_active ? 1 : 0; }

void lx_fee_on_refused(int was_fee_wallet) {
  if (!g_enabled || !was_fee_wallet) return;
  reset_state(0);
  std::printf("[fee] the pool refused the fee wallet; fee disabled for this run\n");
  std::fflush(stdout);
}

const char* lx_fee_wallet() { return g_enabled && g_fee_active ? g_dev_wallet : g_user_wallet; }

void lx_fee_prepare_matrix() {
  if (!g_enabled || g_tiles_per_matrix == 0 || g_fee_active) return;
  const uint64_t threshold = threshold_of(g_tiles_per_matrix);
  if (g_debt < threshold) return;
  g_fee_active = 1;
  char a[64], b[64];
  std::printf("[fee] debt %s >= 100*T (%s): starting fee cycle\n", lx_fee_format(g_debt, a, sizeof a),
              lx_fee_format(threshold, b, sizeof b));
  std::fflush(stdout);
}

int lx_fee_next_is_dev() { return g_enabled && g_fee_active ? 1 : 0; }

int lx_fee_needs_switch() { return g_enabled && g_fee_active != g_auth_is_dev ? 1 : 0; }

void lx_fee_note_tiles(uint64_t units) {
  if (!g_enabled || units == 0) return;
  if (!g_fee_active) {
    g_debt = units > kU64Max - g_debt ? kU64Max : g_debt + units;
    return;
  }
  const bool fits = units <= kU64Max / kFeeThresholdUnits;
  if (fits && units * kFeeThresholdUnits < g_debt) {
    g_debt -= units * kFeeThresholdUnits;
  } else {
    g_debt = 0;
    if (is_quantus()) {
      g_fee_active = 0;
      print_cycle_complete();
    }
  }
  if (!is_quantus() && g_fee_active && g_tiles_per_matrix != 0 &&
      g_debt < threshold_of(g_tiles_per_matrix)) {
    g_fee_active = 0;
    print_cycle_complete();
  }
}

uint64_t lx_fee_debt() { return g_debt; }
uint64_t lx_fee_tiles_per_matrix() { return g_tiles_per_matrix; }
uint64_t lx_fee_threshold() { return threshold_of(g_tiles_per_matrix); }
int lx_fee_enabled() { return g_enabled; }

char* lx_fee_format(uint64_t units, char* buf, size_t size) {
  if (!buf || size == 0) return buf;
  if (is_quantus()) {
    std::snprintf(buf, size, "%.1f s", static_cast<double>(units) / 1e6);
  } else {
    std::snprintf(buf, size, "%llu tiles", static_cast<unsigned long long>(units));
  }
  return buf;
}
