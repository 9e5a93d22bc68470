#include "proof/snark/snark/gates/gate.h"

#include "proof/snark/snark/hash/hash_types.h"
#include "proof/snark/snark/iop/wire.h"

namespace snark::gates {

Gate::Gate(std::string id) : id_(std::move(id)), id_hash_(std::hash<std::string>{}(id_)) {}

uint64_t Gate::num_ops() const {
  const std::vector<F> zeros(num_constants(), F::ZERO);
  return generators(0, zeros).size();
}

bool gate_order_less(const GateRef& a, const GateRef& b) {
  const uint64_t da = a->degree(), db = b->degree();
  if (da != db) return da < db;
  return a->id() < b->id();  // std::string compares bytes as unsigned chars
}

size_t FieldListHash::operator()(const std::vector<F>& xs) const noexcept {
  uint64_t h = xs.size();
  for (F x : xs) h = iop::mix_words(h, x.to_canonical_u64());
  return h;
}

std::string phantom_marker_text() {
  return std::string("PhantomData<") + snark_field::goldilocks_field::kGoldilocksTypeName + ">";
}

std::string field_list_text(std::span<const F> values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + std::to_string(values[i].to_canonical_u64());
  return text + "]";
}

void GateDebugForm::open_field(std::string_view name) {
  text_ += has_fields_ ? ", " : " { ";
  has_fields_ = true;
  text_ += name;
  text_ += ": ";
}

GateDebugForm& GateDebugForm::field(std::string_view name, uint64_t value) {
  open_field(name);
  text_ += std::to_string(value);
  return *this;
}

GateDebugForm& GateDebugForm::field(std::string_view name, std::span<const F> values) {
  open_field(name);
  text_ += field_list_text(values);
  return *this;
}

GateDebugForm& GateDebugForm::bytes_field(std::string_view name, std::span<const uint8_t> bytes) {
  open_field(name);
  text_ += platform::byte_list_text(bytes.data(), bytes.size());
  return *this;
}

GateDebugForm& GateDebugForm::phantom() {
  open_field("_phantom");
  text_ += phantom_marker_text();
  return *this;
}

std::string marker_form(std::string_view type_name) {
  return std::string(type_name) + "(" + phantom_marker_text() + ")";
}

std::string with_degree_suffix(std::string id) { return id + "<D=" + std::to_string(iop::kExtensionDegree) + ">"; }

std::string with_width_suffix(std::string id) { return id + "<WIDTH=" + std::to_string(hash::SPONGE_WIDTH) + ">"; }

}  // namespace snark::gates
