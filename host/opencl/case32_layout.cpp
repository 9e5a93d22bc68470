#include "host/opencl/case32_layout.h"

#include <cstdio>

namespace case32 {

int kMR = 8;
int kNR = 16;
int kKR = 128;
int kMacroM = 128;
int kMacroN = 128;
int kMicroPerMacroM = 16;
int kMicroPerMacroN = 8;
int kNumMilestones = 32;
int kKgBytesA = 32;
int kKgSliceB = 64;

// The start-up panel sizes use the start-up tile (8 x 16) itself.
int kHashPerMacroM = kMicroPerMacroM;
int kHashPerMacroN = kMicroPerMacroN;
int kPanelA = kKR * 8;
int kPanelB = kKR * 16;
int kKGroups = kKR / 4;
int kMacroWorkItems = kMicroPerMacroM * kMicroPerMacroN;
int kMacroKgStripA = kMicroPerMacroM * kKgBytesA;
int kMacroKgStripB = kMicroPerMacroN * kKgSliceB;
int kMacroKbBlockA = kMacroKgStripA * kKGroups;
int kMacroKbBlockB = kMacroKgStripB * kKGroups;

namespace {
constexpr int kConfiguredKR = 128;
constexpr int kConfiguredKGroups = 32;
constexpr int kConfiguredMilestones = 32;
constexpr int kKGroup = 4;

bool accepted_register_tile(int mr, int nr) {
  return (mr == 4 && nr == 4) || (mr == 4 && nr == 8) || (mr == 8 && nr == 8) ||
         (mr == 8 && nr == 16);
}
}  // namespace

bool configure(int mr, int nr, int macro_m, int macro_n) {
  if (!accepted_register_tile(mr, nr)) {
    std::fprintf(stderr, "[ocl] register tile must be 4x4, 4x8, 8x8, or 8x16 (got %dx%d)\n", mr,
                 nr);
    return false;
  }
  int edge = kDefaultMacro;
  if (macro_m > 0 && macro_n > 0) {
    bool square_ok = macro_m == macro_n && (macro_m == kSmallMacro || macro_m == kDefaultMacro);
    if (!square_ok) {
      std::fprintf(stderr, "[ocl] macro must be 64x64 or 128x128 (got %dx%d)\n", macro_m, macro_n);
      return false;
    }
    edge = macro_m;
  }
  if (edge == kDefaultMacro && (kDefaultMacro % mr != 0 || kDefaultMacro % nr != 0)) {
    std::fprintf(stderr, "[ocl] tile %dx%d must divide macro block %dx%d\n", mr, nr,
                 kDefaultMacro, kDefaultMacro);
    return false;
  }
  if (kKR % kKGroup != 0) {
    std::fprintf(stderr, "[ocl] KR/rank layout mismatch\n");
    return false;
  }
  int hash_down = edge / mr;
  int hash_across = edge / nr;
  bool two_per_hash = mr == 4 && nr == 4;
  if (two_per_hash) hash_across = edge / 8;
  int work_items = hash_down * hash_across;
  if (!two_per_hash && work_items > kMaxMacroWorkItems) {
    std::fprintf(stderr, "[ocl] tile %dx%d / macro %dx%d needs %d work-items per macro (max %d)\n",
                 mr, nr, edge, edge, work_items, kMaxMacroWorkItems);
    return false;
  }
  kMR = mr;
  kNR = nr;
  kKR = kConfiguredKR;
  kMacroM = kMacroN = edge;
  kMicroPerMacroM = edge / mr;
  kMicroPerMacroN = edge / nr;
  kHashPerMacroM = edge / mr;
  kHashPerMacroN = hash_across;
  kKgBytesA = kKGroup * mr;
  kKgSliceB = kKGroup * nr;
  kPanelA = kConfiguredKR * mr;
  kPanelB = kConfiguredKR * nr;
  kKGroups = kConfiguredKGroups;
  kNumMilestones = kConfiguredMilestones;
  kMacroWorkItems = work_items;
  kMacroKgStripA = kKGroup * mr * (edge / mr);
  kMacroKgStripB = kKGroup * nr * (edge / nr);
  kMacroKbBlockA = kConfiguredKGroups * kMacroKgStripA;
  kMacroKbBlockB = kConfiguredKGroups * kMacroKgStripB;
  return true;
}

int hash_tile_mr() { return kMR; }
int hash_tile_nr() { return (kMR == 4 && kNR == 4) ? 8 : kNR; }
int wi_row_major() { return 0; }
int hash_tiles_per_macro() { return (kMacroM / kMR) * (kMacroN / hash_tile_nr()); }

}  // namespace case32
