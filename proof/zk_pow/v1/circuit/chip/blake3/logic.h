// The legacy BLAKE3 row records (five message forms) and the eight records of one
// program instruction.
#pragma once

#include "proof/zk_pow/circuit/chip/blake3/logic_v1.h"

namespace zk_pow::v1::circuit::chip::blake3::logic {
using zk_pow::circuit::chip::blake3::BlakeInstruction;
using zk_pow::circuit::chip::blake3::MatDwordId;
using zk_pow::circuit::chip::blake3::logic_v1::Blake3Tweak;
using zk_pow::circuit::chip::blake3::logic_v1::BlakeRoundLogic;
using zk_pow::circuit::chip::blake3::logic_v1::ChildCv;
using zk_pow::circuit::chip::blake3::logic_v1::emit_instruction_rounds;
using zk_pow::circuit::chip::blake3::logic_v1::ExternalPiece;
using zk_pow::circuit::chip::blake3::logic_v1::JackpotMsg;
using zk_pow::circuit::chip::blake3::logic_v1::MatrixDword;
using zk_pow::circuit::chip::blake3::logic_v1::NoMsg;
using zk_pow::circuit::chip::blake3::logic_v1::RoundMsg;
}  // namespace zk_pow::v1::circuit::chip::blake3::logic
