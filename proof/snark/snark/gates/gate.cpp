/*
 * Supplies what concrete gates share: a lazily rendered id, default evaluations, and the text
 * builder behind the ids. The filtered evaluations read the selector, compute the filter, strip
 * the selector constants and then call the gate's own unfiltered method, so a gate sees just its
 * own constants. Ids decide equality, hashing and sort order, so a change in the rendered text
 * changes which gates count as the same and where they stand in the gate list.
 */
#include "proof/snark/snark/gates/gate.h"

#include <charconv>

#include "proof/platform/fatal.h"
#include "proof/snark/field/batch_util.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gates/filter.h"
#include "proof/snark/snark/gates/gate_id_text.h"
#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/hash/hash_types.h"
#include "proof/snark/snark/iop/wire.h"
#include "proof/snark/snark/plonk/vars.h"

namespace snark::gates {
namespace {

constexpr const char* kZeroChunkMessage = "chunk size must be non-zero";

// The fixed texts of the ids spell out these values.
static_assert(id_text::kFieldTypeName == std::string_view(snark_field::goldilocks_field::kGoldilocksTypeName));
static_assert(iop::kExtensionDegree == 2, "kDegreeSuffix");
static_assert(hash::SPONGE_WIDTH == 12, "kWidthSuffix");

std::vector<FE> lifted(const ::snark::util::PackedStridedView& view) {
  std::vector<FE> out;
  out.reserve(view.size());
  for (size_t k = 0; k < view.size(); ++k) out.push_back(FE::from_base(view[k]));
  return out;
}

}  // namespace

// An id known at construction needs no once-flag: the object is not shared yet, and
// render_id sees it ready.
Gate::Gate(std::string id) : id_(std::move(id)), id_hash_(std::hash<std::string>{}(id_)) {
  id_ready_.store(true, std::memory_order_relaxed);
}

Gate::Gate(const Gate& other) {
  // The acquire load pairs with the release store in render_id_once, so a true flag means the id
  // and hash are complete and may be read. Otherwise the copy stays unready, with a fresh
  // once-flag of its own.
  if (!other.id_ready_.load(std::memory_order_acquire)) return;
  id_ = other.id_;
  id_hash_ = other.id_hash_;
  id_ready_.store(true, std::memory_order_relaxed);
}

std::string Gate::debug_form() const { platform::fatal("a gate without an id"); }

void Gate::render_id_once() const {
  std::call_once(id_once_, [this] {
    id_ = debug_form();
    id_hash_ = std::hash<std::string>{}(id_);
    // Must come last: render_id skips the once-flag as soon as it sees true, so the id and its
    // hash have to be written before.
    id_ready_.store(true, std::memory_order_release);
  });
}

uint64_t Gate::num_ops() const {
  const std::vector<F> zeros(num_constants(), F::ZERO);
  // Builds the generators just to count them, so callers that need the number often should keep
  // it, as CurrentSlot does.
  return generators(0, zeros).size();
}

void Gate::eval_unfiltered_base_one(const plonk::EvaluationVarsBase& vars, util::StridedConstraintConsumer&) const {
  // A gate with constraints has to override this method or the batch one; with both defaults its
  // batch values would all stay zero.
  const std::vector<FE> constants = lifted(vars.local_constants);
  const std::vector<FE> wires = lifted(vars.local_wires);
  (void)eval_unfiltered(plonk::EvaluationVars{constants, wires, vars.public_inputs_hash});
}

std::vector<F> Gate::eval_unfiltered_base_batch(const plonk::EvaluationVarsBaseBatch& vars) const {
  const size_t batch = vars.len();
  std::vector<F> res(num_constraints() * batch, F::ZERO);
  for (size_t k = 0; k < batch; ++k) {
    // Offset k and stride batch put constraint j of row k at j·batch + k: with 4 rows, constraint
    // 2 of row 1 lands at index 9.
    util::StridedConstraintConsumer yield(res, batch, k);
    eval_unfiltered_base_one(vars.view(k), yield);
  }
  return res;
}

std::vector<FE> Gate::eval_filtered(const plonk::EvaluationVars& vars, const FilterParams& p) const {
  // The selector is read from the full row, before the prefix is removed. With 2 selectors and 1
  // lookup selector, the gate's constant 0 is column 3 of the row.
  const FE s = vars.local_constant(p.selector_index);
  const FE filter = compute_filter(p.gate_index, p.group_range, s, p.num_selectors > 1);
  const plonk::EvaluationVars own = vars.remove_prefix(p.num_selectors).remove_prefix(p.num_lookup_selectors);
  std::vector<FE> constraints = eval_unfiltered(own);
  for (FE& c : constraints) c *= filter;
  return constraints;
}

std::vector<F> Gate::eval_filtered_base_batch(const plonk::EvaluationVarsBaseBatch& vars, const FilterParams& p) const {
  const size_t batch = vars.len();
  const std::span<const F> constants = vars.local_constants();
  // The selector column must lie inside every row's constants, as a strided read demands.
  if (batch != 0 && p.selector_index >= constants.size() / batch) platform::fatal("invalid memory access in PackedStridedView");
  std::vector<F> filters(batch);
  // Constants are stored column by column, so the selector values of all rows lie next to each
  // other: with 8 rows, selector 1 fills entries 8 to 15.
  const F* selectors = constants.data() + p.selector_index * batch;
  const bool several_groups = p.num_selectors > 1;
  for (size_t k = 0; k < batch; ++k) filters[k] = compute_filter(p.gate_index, p.group_range, selectors[k], several_groups);

  plonk::EvaluationVarsBaseBatch own = vars;
  own.remove_prefix(p.num_selectors + p.num_lookup_selectors);
  std::vector<F> res = eval_unfiltered_base_batch(own);
  // With an empty batch the loop below would step by 0 and never end.
  if (batch == 0) platform::fatal(kZeroChunkMessage);
  // Each chunk holds one constraint over all rows, so the same list of filters fits every chunk.
  for (size_t start = 0; start + batch <= res.size(); start += batch) {
    snark_field::batch_util::batch_multiply_inplace(std::span<F>(res.data() + start, batch), std::span<const F>(filters));
  }
  return res;
}

void Gate::eval_filtered_circuit(plonk::CircuitBuilder& builder, const plonk::EvaluationTargets& vars,
                                 const FilterParams& p, std::vector<ExtensionTarget>& constraint_sums) const {
  const ExtensionTarget s = vars.local_constant(p.selector_index);
  const ExtensionTarget filter = compute_filter_circuit(builder, p.gate_index, p.group_range, s, p.num_selectors > 1);
  const plonk::EvaluationTargets own = vars.remove_prefix(p.num_selectors).remove_prefix(p.num_lookup_selectors);
  const std::vector<ExtensionTarget> constraints = eval_unfiltered_circuit(builder, own);
  for (size_t i = 0; i < constraint_sums.size() && i < constraints.size(); ++i) {
    // Computes filter·constraint + sum in one operation, so successive gates can accumulate into
    // the same list. Entries beyond the gate's own constraints keep their targets.
    constraint_sums[i] = gadgets::arithmetic_extension(builder, F::ONE, F::ONE, filter, constraints[i], constraint_sums[i]);
  }
}

bool gate_order_less(const GateRef& a, const GateRef& b) {
  const uint64_t da = a->degree(), db = b->degree();
  if (da != db) return da < db;
  // Numbers inside ids compare as text: of two exponentiation gates, both of degree 4, the one
  // with 10 bits comes before the one with 2. A gate's position in this order is also its selector
  // value.
  return a->id() < b->id();  // std::string compares bytes as unsigned chars
}

size_t FieldListHash::operator()(const std::vector<F>& xs) const noexcept {
  // Starting from the length brings the size of the list into the hash, and canonical values make
  // equal elements hash alike whatever their internal representation.
  uint64_t h = xs.size();
  for (F x : xs) h = iop::mix_words(h, x.to_canonical_u64());
  return h;
}

std::string phantom_marker_text() {
  std::string text(id_text::kPhantomOpen);
  text += id_text::kFieldTypeName;
  text += id_text::kPhantomClose;
  return text;
}

namespace {

void append_decimal(std::string& text, uint64_t value) {
  // The largest uint64_t, 18446744073709551615, has exactly 20 digits, so the conversion always
  // fits. to_chars writes no terminator, hence the append up to the returned end.
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

void append_field_list(std::string& text, std::span<const F> values) {
  text += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) text += ", ";
    append_decimal(text, values[i].to_canonical_u64());
  }
  text += ']';
}

}  // namespace

std::string field_list_text(std::span<const F> values) {
  std::string text;
  append_field_list(text, values);
  return text;
}

GateDebugForm::GateDebugForm(std::string_view type_name) {
  text_.reserve(kReservedIdLength);
  text_ += type_name;
}

void GateDebugForm::open_field(std::string_view name) {
  // The first field opens the brace and later ones add a comma, as in "Type { a: 1, b: 2 }". The
  // closing brace is added by text(), so a form without fields stays the bare type name.
  text_ += has_fields_ ? ", " : " { ";
  has_fields_ = true;
  text_ += name;
  text_ += ": ";
}

GateDebugForm& GateDebugForm::field(std::string_view name, uint64_t value) {
  open_field(name);
  append_decimal(text_, value);
  return *this;
}

GateDebugForm& GateDebugForm::field(std::string_view name, std::span<const F> values) {
  open_field(name);
  append_field_list(text_, values);
  return *this;
}

GateDebugForm& GateDebugForm::bytes_field(std::string_view name, std::span<const uint8_t> bytes) {
  open_field(name);
  text_ += platform::byte_list_text(bytes.data(), bytes.size());
  return *this;
}

GateDebugForm& GateDebugForm::phantom() {
  open_field(id_text::kPhantomField);
  text_ += id_text::kPhantomOpen;
  text_ += id_text::kFieldTypeName;
  text_ += id_text::kPhantomClose;
  return *this;
}

std::string marker_form(std::string_view type_name) {
  return std::string(type_name) + "(" + phantom_marker_text() + ")";
}

// Goes on after text() has closed the brace, so the suffix ends the id and is not part of the
// field list.
std::string with_degree_suffix(std::string id) { return id.append(id_text::kDegreeSuffix); }

std::string with_width_suffix(std::string id) { return id.append(id_text::kWidthSuffix); }

}  // namespace snark::gates
