// The column layout of the pearl trace (1336 columns, 48 public inputs) as a traits
// record: where each chip's columns start, the bits of the preprocessed control word,
// the public-input offsets and the preprocessed columns. Chips take their first column
// from a layout record, so another layout of the same chips (the legacy one) is another
// record, not other chip code. Constants only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zk_pow::circuit::pearl_layout {

// Bits of the control word (column 11); bit i is also the control column 12 + i.
namespace control_bit {
inline constexpr size_t kResetAcc = 0;
inline constexpr size_t kAccumulate = 1;
inline constexpr size_t kCvFromKey = 2;
inline constexpr size_t kCvFromJackpotKey = 3;
inline constexpr size_t kIsHashA = 4;
inline constexpr size_t kIsHashB = 5;
inline constexpr size_t kIsHashC = 6;  // the routing hash
inline constexpr size_t kIsHashD = 7;  // the jackpot hash
inline constexpr size_t kCvLookup = 8;
inline constexpr size_t kIsFirstRound = 9;
inline constexpr size_t kLoadMsg = 10;
inline constexpr size_t kMsgSelect = 11;  // three bits
inline constexpr size_t kInputWord0IsId = 14;
inline constexpr size_t kInputWord1IsId = 15;
inline constexpr size_t kReadCell = 16;
inline constexpr size_t kXorFold = 17;
inline constexpr size_t kRotateFold = 18;
inline constexpr size_t kWriteSel0 = 19;
inline constexpr size_t kWriteSel1 = 20;
inline constexpr size_t kLoadFold = 21;
inline constexpr size_t kCellCode = 22;  // eight bits
inline constexpr size_t kCount = 30;
}  // namespace control_bit

struct PearlLayout {
  static constexpr size_t kNumColumns = 1336;
  static constexpr size_t kNumPublicInputs = 48;

  // Range tables: value column, then its multiplicity.
  static constexpr size_t kRangeU8 = 0;      // [0, 255]
  static constexpr size_t kRangeU13 = 2;     // [0, 8191]
  static constexpr size_t kRangeNoise = 4;   // [-64, 64]
  static constexpr size_t kRangeI8 = 6;      // [-128, 127]
  static constexpr size_t kRangeTableWidth = 2;
  // Signed/unsigned byte pairs: packed pair, sign flag, multiplicity.
  static constexpr size_t kI8U8 = 8;
  static constexpr size_t kI8U8Width = 3;

  // The control word, its 30 bits, its 26-bit address as two 13-bit limbs and whole.
  static constexpr size_t kControlWord = 11;
  static constexpr size_t kControlBits = 12;
  static constexpr size_t kControlBitCount = control_bit::kCount;
  // The BLAKE3 round flag that the chips read from the next row as well.
  static constexpr size_t kFirstRoundControl = kControlBits + control_bit::kIsFirstRound;
  static constexpr size_t kMatmulControl = 12;
  static constexpr size_t kMatmulControlWidth = 2;
  static constexpr size_t kBlake3Control = 14;
  static constexpr size_t kBlake3ControlWidth = 14;
  static constexpr size_t kJackpotControl = 28;
  static constexpr size_t kJackpotControlWidth = 14;
  static constexpr size_t kAddressLimbs = 42;
  static constexpr size_t kAddress = 44;
  // The matrix-id word (two 26-bit ids) and its four 13-bit limbs.
  static constexpr bool kHasMatId = true;
  static constexpr size_t kMatId = 45;
  static constexpr size_t kMatIdLimbs = 46;
  static constexpr size_t kMatIdLimbCount = 4;

  static constexpr size_t kRowCounter = 50;

  // Input chip: signed bytes of the first word, unsigned bytes of the second, the packed
  // noise, its digits, the two noisy words and their lookup multiplicity.
  static constexpr size_t kInput = 51;
  static constexpr size_t kInputSigned = 51;
  static constexpr size_t kInputBytes = 59;
  static constexpr size_t kNoisePacked = 67;
  static constexpr size_t kNoiseDigits = 68;
  static constexpr size_t kNoisyWords = 76;
  static constexpr size_t kNoisyWordsFreq = 78;
  static constexpr size_t kInputWidth = 28;

  // BLAKE3 chip.
  static constexpr size_t kMsgWindow = 79;
  static constexpr size_t kLinkOrTweak = 95;
  static constexpr size_t kLinkedCv = 96;
  static constexpr size_t kRoundMsg = 104;
  static constexpr size_t kInputCv = 120;
  static constexpr size_t kState = 128;
  static constexpr size_t kStateBlockWidth = 264;
  static constexpr size_t kStateBlocks = 4;
  static constexpr size_t kXorOutputs = 1184;
  static constexpr size_t kLinkedCvFreq = 1192;

  // Matmul chip (its control value is preprocessed) and its four accumulators.
  static constexpr size_t kMatmul = 1193;
  static constexpr size_t kMatmulWidth = 91;
  static constexpr size_t kMatmulAccumulators = 1280;

  // Jackpot chip: accumulator buffer, the sixteen words, the running value's bits.
  static constexpr size_t kJackpot = 1284;
  static constexpr size_t kJackpotBuffer = 1284;
  static constexpr size_t kJackpotWords = 1288;
  static constexpr size_t kJackpotBits = 1304;
  static constexpr size_t kJackpotWidth = 52;

  // Memory reads (tile words, linked CVs) look up value + kMemoryScale·address; the
  // control columns that filter the byte-pair, tile-word and linked-CV lookups.
  static constexpr uint64_t kMemoryScale = uint64_t{1} << 34;
  static constexpr size_t kByteLookupControl = kControlBits + control_bit::kMsgSelect;
  static constexpr size_t kAccumulateControl = kControlBits + control_bit::kAccumulate;
  static constexpr size_t kCvLookupControl = kControlBits + control_bit::kCvLookup;

  static constexpr std::array<size_t, 5> kPreprocessed = {kControlWord, kMatId, kNoisePacked, kLinkOrTweak, kMatmul};

  // Public inputs: eight u32 words each.
  static constexpr size_t kPiJobKey = 0;
  static constexpr size_t kPiCommitmentKey = 8;
  static constexpr size_t kPiHashA = 16;
  static constexpr size_t kPiHashB = 24;
  static constexpr size_t kPiHashRouting = 32;
  static constexpr size_t kPiJackpotHash = 40;
  static constexpr size_t kDigestWords = 8;

  // The control word: 30 bits, then a 26-bit address at bit 30.
  static constexpr size_t kAddressShift = 30;
  static constexpr size_t kAddressBits = 26;
  static constexpr size_t kLimbBits = 13;

  static constexpr size_t control_column(size_t bit) { return kControlBits + bit; }
};

namespace detail {

struct ColumnRange {
  size_t start, width;
};

// The chips' ranges in the order the composition visits them.
constexpr std::array<ColumnRange, 25> kPearlRanges = {{
    {PearlLayout::kRangeU8, PearlLayout::kRangeTableWidth},
    {PearlLayout::kRangeU13, PearlLayout::kRangeTableWidth},
    {PearlLayout::kRangeNoise, PearlLayout::kRangeTableWidth},
    {PearlLayout::kRangeI8, PearlLayout::kRangeTableWidth},
    {PearlLayout::kI8U8, PearlLayout::kI8U8Width},
    {PearlLayout::kControlWord, 1},
    {PearlLayout::kMatmulControl, PearlLayout::kMatmulControlWidth},
    {PearlLayout::kBlake3Control, PearlLayout::kBlake3ControlWidth},
    {PearlLayout::kJackpotControl, PearlLayout::kJackpotControlWidth},
    {PearlLayout::kAddressLimbs, 2},
    {PearlLayout::kAddress, 1},
    {PearlLayout::kMatId, 1},
    {PearlLayout::kMatIdLimbs, PearlLayout::kMatIdLimbCount},
    {PearlLayout::kRowCounter, 1},
    {PearlLayout::kInput, PearlLayout::kInputWidth},
    {PearlLayout::kMsgWindow, 16},
    {PearlLayout::kLinkOrTweak, 1},
    {PearlLayout::kLinkedCv, 8},
    {PearlLayout::kRoundMsg, 16},
    {PearlLayout::kInputCv, 8},
    {PearlLayout::kState, PearlLayout::kStateBlocks * PearlLayout::kStateBlockWidth},
    {PearlLayout::kXorOutputs, 8},
    {PearlLayout::kLinkedCvFreq, 1},
    {PearlLayout::kMatmul, PearlLayout::kMatmulWidth},
    {PearlLayout::kJackpot, PearlLayout::kJackpotWidth},
}};

template <size_t N>
constexpr bool contiguous_to(const std::array<ColumnRange, N>& ranges, size_t end) {
  size_t next = 0;
  for (const ColumnRange& r : ranges) {
    if (r.start != next) return false;
    next = r.start + r.width;
  }
  return next == end;
}

}  // namespace detail

static_assert(detail::contiguous_to(detail::kPearlRanges, PearlLayout::kNumColumns),
              "the chips' column ranges must follow one another and end at the last column");
static_assert(PearlLayout::control_column(control_bit::kCount) == PearlLayout::kAddressLimbs,
              "the address limbs follow the control bits");
static_assert(PearlLayout::kMatmulControl + PearlLayout::kMatmulControlWidth == PearlLayout::kBlake3Control &&
                  PearlLayout::kBlake3Control + PearlLayout::kBlake3ControlWidth == PearlLayout::kJackpotControl &&
                  PearlLayout::kJackpotControl + PearlLayout::kJackpotControlWidth == PearlLayout::kAddressLimbs,
              "the three control records cover the 30 control bits");
static_assert(PearlLayout::kInputSigned + 8 == PearlLayout::kInputBytes &&
                  PearlLayout::kInputBytes + 8 == PearlLayout::kNoisePacked &&
                  PearlLayout::kNoisePacked + 1 == PearlLayout::kNoiseDigits &&
                  PearlLayout::kNoiseDigits + 8 == PearlLayout::kNoisyWords &&
                  PearlLayout::kNoisyWords + 2 == PearlLayout::kNoisyWordsFreq &&
                  PearlLayout::kNoisyWordsFreq + 1 == PearlLayout::kInput + PearlLayout::kInputWidth,
              "the input chip's 28 columns");
static_assert(PearlLayout::kPiJackpotHash + PearlLayout::kDigestWords == PearlLayout::kNumPublicInputs,
              "six digests of eight words");

}  // namespace zk_pow::circuit::pearl_layout
