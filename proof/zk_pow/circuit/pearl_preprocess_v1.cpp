/*
 * Supplies the legacy rules that the shared column generator is instantiated with: how a row
 * record becomes control bits, and which ranks the noise accepts. The generator asks for the noise
 * once per run and for control_bits as it works out rows, then ORs the address in above these
 * bits.
 */
#include "proof/zk_pow/circuit/pearl_preprocess_v1.h"

#include <variant>

namespace zk_pow::circuit::pearl_preprocess_v1 {

namespace bit = pearl_layout_v1::control_bit;
namespace logic = chip::blake3::logic_v1;
namespace cp = pearl_program;

// A message source has a flag of its own here, chosen by the alternative b.msg holds, so at most
// one of the four message flags is set. The store rotation is one-hot in the same way: code 1 sets
// kWriteRot13 and leaves kWritePlain and kWriteRot26 clear.
uint64_t PreprocessRules::control_bits(const Row& row) {
  const logic::BlakeRoundLogic& b = row.blake;
  const auto& j = row.jackpot;
  const auto& t = row.matmul;
  const cp::RoundView view = cp::RoundTraits<logic::BlakeRoundLogic>::view(b);
  uint64_t w = 0;
  auto set = [&w](size_t i, bool on) { w |= static_cast<uint64_t>(on ? 1 : 0) << i; };
  set(bit::kResetAcc, t.reset != 0);
  set(bit::kAccumulate, t.a.present());
  set(bit::kCvFromKey, !view.jackpot_key && !view.cv_from_link());
  set(bit::kCvFromJackpotKey, view.jackpot_key);
  set(bit::kIsHashA, b.is_hash_a);
  set(bit::kIsHashB, b.is_hash_b);
  set(bit::kIsHashJackpot, b.is_hash_jackpot);
  set(bit::kCvLookup, view.linked_row.has_value());
  set(bit::kIsFirstRound, view.position == 1);
  set(bit::kLoadMsg, view.position == cp::kRowsPerCompression);
  set(bit::kAbsorbMatrixWords, std::holds_alternative<logic::MatrixDword>(b.msg));
  set(bit::kLoadJackpotMsg, std::holds_alternative<logic::JackpotMsg>(b.msg));
  set(bit::kAbsorbExternalWords, std::holds_alternative<logic::ExternalPiece>(b.msg));
  set(bit::kLoadChildCv, std::holds_alternative<logic::ChildCv>(b.msg));
  set(bit::kReadCell, j.op == cp::kJackpotLoad);
  set(bit::kXorFold, j.op == cp::kJackpotXor);
  set(bit::kRotateFold, j.op == cp::kJackpotRotate);
  set(bit::kWritePlain, j.store_rotation == 0);
  set(bit::kWriteRot13, j.store_rotation == 1);
  set(bit::kWriteRot26, j.store_rotation == 2);
  set(bit::kLoadFold, j.take != 0);
  // The mask is built from bit 0 up, so it has to be shifted to its place. A load of word 3 is
  // coded as 3, another operation on word 3 as 19.
  return w | pearl_preprocess::cell_code_mask(j) << bit::kCellCode;
}

// The rank is checked first, so a refused rank returns its error before any noise is computed.
platform::Result<pearl_noise::MMSlice> PreprocessRules::noise(const api::proof::CompiledPublicParams& params) {
  LX_TRY_STATUS(pearl_noise::check_noise_rank(params.rank));
  return pearl_noise::compute_noise(params);
}

platform::Result<PreprocessedColumns> generate_preprocessed(const api::proof::CompiledPublicParams& params,
                                                            const pearl_program_v1::RowProgram* program) {
  return pearl_preprocess::generate_preprocessed_of<PreprocessRules>(params, program);
}

}  // namespace zk_pow::circuit::pearl_preprocess_v1
