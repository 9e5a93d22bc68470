// The fixed pieces of the gate ids. These texts are part of the circuit format: a gate's
// id (its debug form) is its identity, the build sorts gates by (degree, id), that order
// fixes the selector columns, the selectors fix the constants cap, and the cap enters the
// circuit digest that stored verifier data and peers rely on. A changed text can reorder
// the gates and so change every digest; the gate tests hold the ids as text and
// tests/proof/snark/snark/plonk/circuit_format_fixed_test.cpp holds the digests.
// GateDebugForm (gate.h) joins the pieces: "Type { field: value, ... }".
#pragma once

#include <string_view>

namespace snark::gates::id_text {

// The type names that open every id.
inline constexpr std::string_view kArithmeticGate = "ArithmeticGate";
inline constexpr std::string_view kArithmeticExtensionGate = "ArithmeticExtensionGate";
inline constexpr std::string_view kBaseSumGate = "BaseSumGate";
inline constexpr std::string_view kConstantGate = "ConstantGate";
inline constexpr std::string_view kCosetInterpolationGate = "CosetInterpolationGate";
inline constexpr std::string_view kExponentiationGate = "ExponentiationGate";
inline constexpr std::string_view kLookupGate = "LookupGate";
inline constexpr std::string_view kLookupTableGate = "LookupTableGate";
inline constexpr std::string_view kMulExtensionGate = "MulExtensionGate";
inline constexpr std::string_view kNoopGate = "NoopGate";
inline constexpr std::string_view kPoseidonGate = "PoseidonGate";
inline constexpr std::string_view kPoseidonMdsGate = "PoseidonMdsGate";
inline constexpr std::string_view kPublicInputGate = "PublicInputGate";
inline constexpr std::string_view kRandomAccessGate = "RandomAccessGate";
inline constexpr std::string_view kReducingGate = "ReducingGate";
inline constexpr std::string_view kReducingExtensionGate = "ReducingExtensionGate";

// The field names, as the ids list them.
inline constexpr std::string_view kNumOps = "num_ops";
inline constexpr std::string_view kNumLimbs = "num_limbs";
inline constexpr std::string_view kNumConsts = "num_consts";
inline constexpr std::string_view kSubgroupBits = "subgroup_bits";
inline constexpr std::string_view kDegree = "degree";
inline constexpr std::string_view kBarycentricWeights = "barycentric_weights";
inline constexpr std::string_view kNumPowerBits = "num_power_bits";
inline constexpr std::string_view kBits = "bits";
inline constexpr std::string_view kNumCopies = "num_copies";
inline constexpr std::string_view kNumExtraConstants = "num_extra_constants";
inline constexpr std::string_view kNumCoeffs = "num_coeffs";

// The field marker: "PhantomData<" + the field's type name + ">", as the field
// "_phantom: ..." or in parentheses after the type name.
inline constexpr std::string_view kPhantomField = "_phantom";
inline constexpr std::string_view kPhantomOpen = "PhantomData<";
inline constexpr std::string_view kFieldTypeName = "snark_field::goldilocks_field::GoldilocksField";
inline constexpr std::string_view kPhantomClose = ">";

// Suffixes: the extension degree, the permutation width, the limb base of the bit splits
// (also ending the ids of the split generators).
inline constexpr std::string_view kDegreeSuffix = "<D=2>";
inline constexpr std::string_view kWidthSuffix = "<WIDTH=12>";
inline constexpr std::string_view kBaseSuffix = " + Base: 2";

// The lookup gates' own form, without the spaces inside the braces that GateDebugForm
// writes: "LookupGate {num_slots: N, lut_hash: [b0, ...]}", the table gate with
// ", last_lut_row: R" before the brace.
inline constexpr std::string_view kLookupNumSlots = " {num_slots: ";
inline constexpr std::string_view kLookupLutHash = ", lut_hash: ";
inline constexpr std::string_view kLookupLastLutRow = ", last_lut_row: ";
inline constexpr std::string_view kLookupClose = "}";

}  // namespace snark::gates::id_text
