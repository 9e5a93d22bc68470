// libFuzzer target: the byte reader of circuit data and the reader of the circuit form of
// verifier data must never crash, allocate beyond what the input can hold, or move their
// position backwards; whatever a read accepts must write back to exactly the bytes it
// consumed. The first input byte of each step picks the primitive to read.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "proof/snark/snark/hash/hash_types_circuit.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"
#include "proof/snark/snark/recursion/cyclic_recursion.h"
#include "proof/snark/snark/util/serialization.h"

using namespace snark::util::serialization;

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// A Poseidon digest's words as read (the reader takes canonical words only).
void write_raw(Write& w, const snark::hash::HashOut& digest) {
  for (auto e : digest.elements) w.write_usize(e.to_noncanonical_u64());
}

// Reads one primitive; on success writes it into `w`. False when the read failed.
bool read_one(uint8_t op, Buffer& b, Write& w) {
  switch (op % 16) {
    case 0: { auto x = b.read_u8(); if (!x.ok()) return false; w.write_u8(*x); return true; }
    case 1: { auto x = b.read_u16(); if (!x.ok()) return false; w.write_u16(*x); return true; }
    case 2: { auto x = b.read_u32(); if (!x.ok()) return false; w.write_u32(*x); return true; }
    case 3: { auto x = b.read_usize(); if (!x.ok()) return false; w.write_usize(*x); return true; }
    case 4: { auto x = b.read_bool(); if (!x.ok()) return false; w.write_bool(*x); return true; }
    case 5: { auto x = b.read_field(); if (!x.ok()) return false; w.write_field(*x); return true; }
    case 6: { auto x = b.read_field_ext_vec(op / 11); if (!x.ok()) return false; w.write_field_ext_vec(*x); return true; }
    case 7: { auto x = b.read_usize_vec(); if (!x.ok()) return false; w.write_usize_vec(*x); return true; }
    case 8: { auto x = b.read_target(); if (!x.ok()) return false; w.write_target(*x); return true; }
    case 9: { auto x = b.read_target_ext(); if (!x.ok()) return false; w.write_target_ext(*x); return true; }
    case 10: { auto x = b.read_lut(); if (!x.ok()) return false; w.write_lut(*x); return true; }
    case 11: { auto x = b.read_target_hash(); if (!x.ok()) return false; w.write_target_hash(*x); return true; }
    case 12: {
      auto x = b.read_merkle_cap<snark::hash::PoseidonHash>(op / 15);
      if (!x.ok()) return false;
      for (const auto& digest : x->digests) write_raw(w, digest);
      return true;
    }
    case 13: {
      auto x = b.read_merkle_proof<snark::hash::Blake3Hash>();
      if (!x.ok()) return false;
      w.write_merkle_proof(*x);
      return true;
    }
    case 14: {
      // The circuit form of verifier data takes all the bytes that are left.
      const std::span<const uint8_t> rest = b.unread_bytes();
      auto x = snark::recursion::cyclic_recursion::from_bytes(rest);
      if (!x.ok()) return false;
      for (uint8_t byte : snark::recursion::cyclic_recursion::to_bytes(*x)) w.write_u8(byte);
      return b.read_bytes(rest.size()).ok();
    }
    default: {
      auto x = b.read_hash<snark::hash::PoseidonHash>();
      if (!x.ok()) return false;
      write_raw(w, *x);
      return true;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t len) {
  if (len == 0) return 0;
  const std::span<const uint8_t> input(data, len);
  // Ops are taken from the front, the bytes to read from the back half.
  const size_t num_ops = std::min<size_t>(len / 2, 16);
  Buffer b(input.subspan(num_ops));
  for (size_t i = 0; i < num_ops; ++i) {
    const uint64_t before = b.pos();
    Write w;
    const bool ok = read_one(data[i], b, w);
    require(b.pos() >= before && b.pos() <= b.len());
    if (!ok) break;
    const std::vector<uint8_t>& again = w.bytes();
    require(again.size() == b.pos() - before);
    for (size_t k = 0; k < again.size(); ++k) require(again[k] == b.bytes()[before + k]);
  }
  return 0;
}
