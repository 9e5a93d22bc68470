/*
 * Describes a v1 share as a shape for the shared BLAKE3 program compiler, and runs the resulting
 * program over the private strips. The absent routing table shows in both halves: the shape has
 * one expert and no routing rows, and evaluation passes nullopt.
 */
#include "proof/zk_pow/v1/circuit/chip/blake3/program.h"

#include <optional>

#include "proof/zk_pow/v1/api/proof_utils.h"

namespace zk_pow::v1::circuit::chip::blake3 {

namespace {

std::vector<uint64_t> widen(const std::vector<uint32_t>& v) { return {v.begin(), v.end()}; }

}  // namespace

platform::Result<BlakeProgram> build_blake_program(const api::proof::PublicProofParams& params) {
  // Tested first because the dot-product length below takes k modulo the rank; with k = 1000 and
  // rank 16 it is 1000 - 8 = 992.
  if (params.mining_config.rank == 0) return platform::Error("cannot compile public parameters with rank 0");
  // Both k and the shortened length are passed, since the two differ when the rank does not divide
  // k.
  return BlakeProgram::compile(ProgramShape{.m = params.m,
                                            .n = params.n,
                                            .k = params.mining_config.k,
                                            .dot_product_length = params.dot_product_length(),
                                            .experts = 1,
                                            .a_rows = widen(params.a_rows_indices()),
                                            .b_cols = widen(params.b_cols_indices()),
                                            .h = params.h(),
                                            .w = params.w(),
                                            .padded_routing_entries = std::nullopt,
                                            .routing_rows = {}});
}

platform::Result<std::pair<zk_pow::api::proof::Digest32, zk_pow::api::proof::Digest32>> evaluate_blake(
    const BlakeProgram& program, const std::array<uint32_t, 8>& key_words,
    const zk_pow::api::proof::PrivateProofParams& priv) {
  return program.evaluate_blake(key_words, priv, std::nullopt);
}

}  // namespace zk_pow::v1::circuit::chip::blake3
