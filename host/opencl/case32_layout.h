// The case32 tiling of the fused int8 GEMM: register tile, hash tile, macro block
// and the byte strides of the prepacked layouts. Process-wide; written only on the
// main thread at start-up and by case32::configure before any GEMM work, read-only after.
#pragma once

namespace case32 {

extern int kMR;              // register-tile rows
extern int kNR;              // register-tile columns
extern int kKR;              // k-block length (k values between two milestones)
extern int kMacroM;          // macro-block rows
extern int kMacroN;          // macro-block columns
extern int kMicroPerMacroM;  // register tiles per macro block down
extern int kMicroPerMacroN;  // register tiles per macro block across
extern int kNumMilestones;   // milestones per product
extern int kKgBytesA;        // bytes of one k-group of a register-tile row panel of A
extern int kKgSliceB;        // bytes of one k-group of a register-tile column panel of B^T

extern int kHashPerMacroM;   // hash-tile rows per macro block
extern int kHashPerMacroN;   // hash-tile columns per macro block
extern int kPanelA;          // bytes of one k-block panel of a register-tile strip of A
extern int kPanelB;          // bytes of one k-block panel of a register-tile strip of B^T
extern int kKGroups;         // k-groups of 4 per k-block
extern int kMacroWorkItems;  // work-items (hash tiles) per macro block
extern int kMacroKgStripA;   // bytes of one k-group of a macro row block of A
extern int kMacroKgStripB;   // bytes of one k-group of a macro column block of B^T
extern int kMacroKbBlockA;   // bytes of one k-block of a macro row block of A
extern int kMacroKbBlockB;   // bytes of one k-block of a macro column block of B^T

constexpr int kMaxMacroWorkItems = 512;
constexpr int kDefaultMacro = 128;
constexpr int kSmallMacro = 64;

// Register tile 4x4, 4x8, 8x8 or 8x16; macro 64x64 or 128x128 (0 or less: 128).
// On refusal prints why and changes nothing.
bool configure(int mr, int nr, int macro_m, int macro_n);

int hash_tile_mr();
int hash_tile_nr();           // 8 for the 4x4 register tile, else kNR
int wi_row_major();           // work-items of a macro block are numbered column-major
int hash_tiles_per_macro();

}  // namespace case32
