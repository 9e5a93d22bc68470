// The column layout of the legacy (v1) pearl trace (1330 columns, 40 public inputs) as a
// traits record of the same shape as the current one: the current layout without the
// matrix-id word and its limbs, with one control bit fewer (29: three write flags in
// place of the two write-selector bits, four message flags in place of the three
// selector bits and the two id checks), no routing hash, and a 29-bit shift of the
// dword id in the control word. The shared chips take their columns from it. Constants only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "proof/zk_pow/circuit/pearl_layout.h"

namespace zk_pow::circuit::pearl_layout_v1 {

// Bits of the control word (column 11); bit i is also the control column 12 + i.
namespace control_bit {
inline constexpr size_t kResetAcc = 0;
inline constexpr size_t kAccumulate = 1;
inline constexpr size_t kCvFromKey = 2;
inline constexpr size_t kCvFromJackpotKey = 3;
inline constexpr size_t kIsHashA = 4;
inline constexpr size_t kIsHashB = 5;
inline constexpr size_t kIsHashJackpot = 6;
inline constexpr size_t kCvLookup = 7;
inline constexpr size_t kIsFirstRound = 8;
inline constexpr size_t kLoadMsg = 9;
inline constexpr size_t kAbsorbMatrixWords = 10;
inline constexpr size_t kLoadJackpotMsg = 11;
inline constexpr size_t kAbsorbExternalWords = 12;
inline constexpr size_t kLoadChildCv = 13;
inline constexpr size_t kReadCell = 14;
inline constexpr size_t kXorFold = 15;
inline constexpr size_t kRotateFold = 16;
inline constexpr size_t kWritePlain = 17;
inline constexpr size_t kWriteRot13 = 18;
inline constexpr size_t kWriteRot26 = 19;
inline constexpr size_t kLoadFold = 20;
inline constexpr size_t kCellCode = 21;  // eight bits
inline constexpr size_t kCount = 29;
}  // namespace control_bit

struct PearlLayout {
  static constexpr size_t kNumColumns = 1330;
  static constexpr size_t kNumPublicInputs = 40;

  static constexpr size_t kRangeU8 = 0;
  static constexpr size_t kRangeU13 = 2;
  static constexpr size_t kRangeNoise = 4;
  static constexpr size_t kRangeI8 = 6;
  static constexpr size_t kRangeTableWidth = 2;
  static constexpr size_t kI8U8 = 8;
  static constexpr size_t kI8U8Width = 3;

  // The control word, its 29 bits, the 26-bit dword id as two 13-bit limbs and whole.
  static constexpr size_t kControlWord = 11;
  static constexpr size_t kControlBits = 12;
  static constexpr size_t kControlBitCount = control_bit::kCount;
  static constexpr size_t kFirstRoundControl = kControlBits + control_bit::kIsFirstRound;
  static constexpr size_t kMatmulControl = 12;
  static constexpr size_t kMatmulControlWidth = 2;
  static constexpr size_t kBlake3Control = 14;
  static constexpr size_t kBlake3ControlWidth = 12;
  static constexpr size_t kJackpotControl = 26;
  static constexpr size_t kJackpotControlWidth = 15;
  static constexpr size_t kAddressLimbs = 41;
  static constexpr size_t kAddress = 43;
  static constexpr bool kHasMatId = false;

  static constexpr size_t kRowCounter = 44;

  static constexpr size_t kInput = 45;
  static constexpr size_t kInputSigned = 45;
  static constexpr size_t kInputBytes = 53;
  static constexpr size_t kNoisePacked = 61;
  static constexpr size_t kNoiseDigits = 62;
  static constexpr size_t kNoisyWords = 70;
  static constexpr size_t kNoisyWordsFreq = 72;
  static constexpr size_t kInputWidth = 28;

  // BLAKE3 chip: message buffer, tweak or source row, linked CV, round message, cv_in,
  // the four state blocks, cv_out and its lookup frequencies.
  static constexpr size_t kMsgWindow = 73;
  static constexpr size_t kLinkOrTweak = 89;
  static constexpr size_t kLinkedCv = 90;
  static constexpr size_t kRoundMsg = 98;
  static constexpr size_t kInputCv = 114;
  static constexpr size_t kState = 122;
  static constexpr size_t kStateBlockWidth = 264;
  static constexpr size_t kStateBlocks = 4;
  static constexpr size_t kXorOutputs = 1178;
  static constexpr size_t kLinkedCvFreq = 1186;

  // Matmul chip (the current chip's 91 columns: the packed operand ids, preprocessed,
  // first) and its four accumulators.
  static constexpr size_t kMatmul = 1187;
  static constexpr size_t kMatmulWidth = 91;
  static constexpr size_t kMatmulAccumulators = 1274;

  // Jackpot chip: the accumulators handed to the fold, the sixteen words, the fold bits.
  static constexpr size_t kJackpot = 1278;
  static constexpr size_t kJackpotBuffer = 1278;
  static constexpr size_t kJackpotWords = 1282;
  static constexpr size_t kJackpotBits = 1298;
  static constexpr size_t kJackpotWidth = 52;

  static constexpr uint64_t kMemoryScale = uint64_t{1} << 32;
  static constexpr size_t kByteLookupControl = kControlBits + control_bit::kAbsorbMatrixWords;
  static constexpr size_t kAccumulateControl = kControlBits + control_bit::kAccumulate;
  static constexpr size_t kCvLookupControl = kControlBits + control_bit::kCvLookup;

  static constexpr std::array<size_t, 4> kPreprocessed = {kControlWord, kNoisePacked, kLinkOrTweak, kMatmul};

  static constexpr size_t kPiJobKey = 0;
  static constexpr size_t kPiCommitmentKey = 8;
  static constexpr size_t kPiHashA = 16;
  static constexpr size_t kPiHashB = 24;
  static constexpr size_t kPiJackpotHash = 32;
  static constexpr size_t kDigestWords = 8;

  // The control word: 29 bits, then the 26-bit dword id at bit 29.
  static constexpr size_t kAddressShift = 29;
  static constexpr size_t kAddressBits = 26;
  static constexpr size_t kLimbBits = 13;

  static constexpr size_t control_column(size_t bit) { return kControlBits + bit; }
};

namespace detail {

using pearl_layout::detail::ColumnRange;
using L = PearlLayout;

// The chips' ranges in the order the AIR visits them.
constexpr std::array<ColumnRange, 22> kV1Ranges = {{
    {L::kRangeU8, L::kRangeTableWidth},
    {L::kRangeU13, L::kRangeTableWidth},
    {L::kRangeNoise, L::kRangeTableWidth},
    {L::kRangeI8, L::kRangeTableWidth},
    {L::kI8U8, L::kI8U8Width},
    {L::kControlWord, 1},
    {L::kMatmulControl, L::kMatmulControlWidth},
    {L::kBlake3Control, L::kBlake3ControlWidth},
    {L::kJackpotControl, L::kJackpotControlWidth},
    {L::kAddressLimbs, 2},
    {L::kAddress, 1},
    {L::kRowCounter, 1},
    {L::kInput, L::kInputWidth},
    {L::kMsgWindow, 16},
    {L::kLinkOrTweak, 1},
    {L::kLinkedCv, 8},
    {L::kRoundMsg, 16},
    {L::kInputCv, 8},
    {L::kState, L::kStateBlocks * L::kStateBlockWidth},
    {L::kXorOutputs, 8},
    {L::kLinkedCvFreq, 1},
    {L::kMatmul, L::kMatmulWidth},
}};

}  // namespace detail

static_assert(pearl_layout::detail::contiguous_to(detail::kV1Ranges, PearlLayout::kJackpot) &&
                  PearlLayout::kJackpot + PearlLayout::kJackpotWidth == PearlLayout::kNumColumns,
              "the chips' column ranges must follow one another and end at the last column");
static_assert(PearlLayout::control_column(control_bit::kCount) == PearlLayout::kAddressLimbs &&
                  PearlLayout::kMatmulControl + PearlLayout::kMatmulControlWidth == PearlLayout::kBlake3Control &&
                  PearlLayout::kBlake3Control + PearlLayout::kBlake3ControlWidth == PearlLayout::kJackpotControl &&
                  PearlLayout::kJackpotControl + PearlLayout::kJackpotControlWidth == PearlLayout::kAddressLimbs,
              "the three control records cover the 29 control bits");
static_assert(PearlLayout::kInputBytes - PearlLayout::kInputSigned == 8 &&
                  PearlLayout::kNoisyWordsFreq + 1 == PearlLayout::kInput + PearlLayout::kInputWidth,
              "the input chip's 28 columns");
static_assert(PearlLayout::kMatmulAccumulators + 4 == PearlLayout::kJackpot, "the matmul chip's 91 columns");
static_assert(PearlLayout::kPiJackpotHash + PearlLayout::kDigestWords == PearlLayout::kNumPublicInputs,
              "five digests of eight words");

}  // namespace zk_pow::circuit::pearl_layout_v1
