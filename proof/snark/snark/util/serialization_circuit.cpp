// The byte forms of targets: the circuit half of the byte primitives.
#include "proof/snark/snark/hash/hash_types_circuit.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::util::serialization {

// A virtual target takes 9 bytes and a wire 17, so encodings differ in length and the tag must
// come first. Virtual index 5 becomes the byte 0, then 5 as eight little-endian bytes.
void Write::write_target(Target t) {
  if (t.is_virtual()) {
    write_u8(kVirtualTargetTag);
    write_usize(t.virtual_index());
    return;
  }
  write_u8(kWireTargetTag);
  // The two words go out in the order in which read_target takes them back as row and column.
  // Swapping them on one side alone would still read without an error, but as another wire.
  write_usize(t.first_word());
  write_usize(t.second_word());
}

void Write::write_target_ext(ExtensionTarget t) {
  write_target(t[0]);
  write_target(t[1]);
}

void Write::write_target_hash(const hash::HashOutTarget& t) {
  for (Target element : t.elements) write_target(element);
}

IoResult<Target> Buffer::read_target() {
  LX_TRY_ASSIGN(const uint8_t tag, read_u8());
  if (tag == kVirtualTargetTag) {
    LX_TRY_ASSIGN(const uint64_t index, read_usize());
    return Target::virtual_target(index);
  }
  // The tag is settled before any index word is read, so a tag of 2 or more leaves the following
  // words unread.
  if (tag != kWireTargetTag) return IoError();
  LX_TRY_ASSIGN(const uint64_t row, read_usize());
  LX_TRY_ASSIGN(const uint64_t column, read_usize());
  return Target::wire(row, column);
}

IoResult<ExtensionTarget> Buffer::read_target_ext() {
  LX_TRY_ASSIGN(const Target t0, read_target());
  LX_TRY_ASSIGN(const Target t1, read_target());
  return ExtensionTarget{{t0, t1}};
}

IoResult<hash::HashOutTarget> Buffer::read_target_hash() {
  hash::HashOutTarget t;
  for (Target& element : t.elements) {
    // Each element is filled in place through the reference. A failure returns at once and drops
    // the partly filled hash.
    LX_TRY_ASSIGN(element, read_target());
  }
  return t;
}

}  // namespace snark::util::serialization
