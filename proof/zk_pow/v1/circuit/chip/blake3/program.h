// The v1 BLAKE3 commitment program: the current version's compiler and evaluator on a
// one-expert shape without a routing table. The records are the current ones; an
// external chaining-value slot is an AuxiliaryCvLocation, an instruction's tweak is
// its counter, block length and flags. Built programs are read-only values.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "proof/platform/error.h"
#include "proof/zk_pow/api/private_params.h"
#include "proof/zk_pow/circuit/chip/blake3/program.h"

namespace zk_pow::v1::api::proof {
struct PublicProofParams;
}

namespace zk_pow::v1::circuit::chip::blake3 {

using zk_pow::circuit::chip::blake3::BlakeInstruction;
using zk_pow::circuit::chip::blake3::BlakeMsg;
using zk_pow::circuit::chip::blake3::BlakeProgram;
using zk_pow::circuit::chip::blake3::ExternalMsgSlot;
using zk_pow::circuit::chip::blake3::key_words_from_bytes;
using zk_pow::circuit::chip::blake3::MatDwordId;
using zk_pow::circuit::chip::blake3::NodeRef;
using zk_pow::circuit::chip::blake3::ProgramShape;
using zk_pow::circuit::chip::blake3::recursive_compilation;
using ExternalCvSlot = zk_pow::circuit::chip::blake3::AuxiliaryCvLocation;

// The program of the parameters (their BlakeProgram::new): A's rows, then B^T's, with
// opened strips of k - k mod rank bytes. A rank of 0, a matrix without opened data and
// an opened-row list that is not strictly ascending are errors.
platform::Result<BlakeProgram> build_blake_program(const api::proof::PublicProofParams& params);

// Runs the program over the private parameters with the key words: (hash A, hash B).
platform::Result<std::pair<zk_pow::api::proof::Digest32, zk_pow::api::proof::Digest32>> evaluate_blake(
    const BlakeProgram& program, const std::array<uint32_t, 8>& key_words,
    const zk_pow::api::proof::PrivateProofParams& priv);

}  // namespace zk_pow::v1::circuit::chip::blake3
