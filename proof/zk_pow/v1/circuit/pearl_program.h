// The legacy row program and row arithmetic.
#pragma once

#include "proof/zk_pow/circuit/pearl_program_v1.h"

namespace zk_pow::v1::circuit::pearl_program {
namespace impl = zk_pow::circuit::pearl_program_v1;
using impl::BlakeRoundLogic;
using impl::check_tile_shape;
using impl::degree_bits;
using impl::degree_bits_of_rows;
using impl::dword_id;
using impl::DwordLocation;
using impl::expected_num_rows;
using impl::index_to_dword;
using impl::input_dword_count;
using impl::JackpotLogic;
using impl::MatmulLogic;
using impl::opened_length;
using impl::ProgramRules;
using impl::RowLogic;
using impl::RowProgram;
using impl::RowSource;
using impl::structure_commitment_hash_in_stark;
using impl::structure_jackpot_blake;
using impl::structure_matmul_in_stark;
using impl::structure_proof;
using impl::TileRead;
}  // namespace zk_pow::v1::circuit::pearl_program
