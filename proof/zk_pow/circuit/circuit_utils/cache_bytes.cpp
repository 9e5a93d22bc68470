/*
 * Turns the two maps of verifier circuits into one block of cache bytes and back. A header with
 * magic and two entry counts is followed by length-prefixed chunks, the first circuits before the
 * second ones. A second chunk also carries its circuit's constant and sigma polynomials, stored as
 * values over the rows, with each sigma value shrunk to a coset index. The reader checks each
 * entry's configuration against the caller's rules and its polynomials against its verifier before
 * storing it. Writer and reader must agree on every width and order used here.
 */
#include "proof/zk_pow/circuit/circuit_utils/cache_bytes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>

#include "proof/platform/encoding.h"
#include "proof/platform/fatal.h"
#include "proof/platform/par.h"
#include "proof/snark/field/fft.h"
#include "proof/snark/snark/plonk/verifier.h"
#include "proof/snark/snark/gates/gate_serialization.h"
#include "proof/snark/snark/util/serialization.h"
#include "proof/zk_pow/circuit/circuit_utils/coset_layout.h"

namespace zk_pow::circuit::circuit_utils {

namespace {

using F = snark_field::GoldilocksField;
using Polynomial = snark_field::PolynomialCoeffs<F>;
using snark::plonk::CommonCircuitData;
using snark::util::serialization::Buffer;
using snark::util::serialization::Write;
using platform::encoding::load_le;

const snark::util::serialization::gate_serialization::DefaultGateSerializer kGates;

constexpr size_t kLengthBytes = 4;
constexpr size_t kFieldBytes = 8;
constexpr uint64_t kFirstStage = 1;

constexpr const char* kBadMagic = "Invalid cache magic bytes or version mismatch. Please regenerate the cache.";
constexpr const char* kEndOfCacheData = "unexpected end of cache data";
constexpr const char* kInvalidConstant = "invalid field element in polynomial data";
constexpr const char* kEndOfPolynomialData = "unexpected end of polynomial data";

// The shape of an entry's polynomial section, from circuit 2's common data.
struct SectionShape {
  // Writer and reader both take the section's dimensions from here, so the section stores no
  // counts of its own.
  uint64_t degree_bits = 0;
  uint64_t num_constants = 0;
  uint64_t num_sigmas = 0;

  explicit SectionShape(const CommonCircuitData& common)
      : degree_bits(common.degree_bits()), num_constants(common.num_constants),
        num_sigmas(common.config.num_routed_wires) {}
  uint64_t rows() const { return uint64_t{1} << degree_bits; }
};

// a·b, or the largest u64 when the product does not fit.
uint64_t saturating_mul(uint64_t a, uint64_t b) {
  // The saturated value serves check_section: no section holds that many constants, so an
  // overflowing shape is refused as too short instead of wrapping to a small count.
  uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

// A coset index in `width` little-endian bytes.
uint64_t load_index(const uint8_t* at, size_t width) {
  uint64_t index = 0;
  // The lowest byte comes first, so bytes 34 12 (hex) read as 0x1234. The width must not exceed 8.
  for (size_t b = 0; b < width; ++b) index |= uint64_t{at[b]} << (8 * b);
  return index;
}

// ---- Entry rules ----

bool configured_for(const snark::plonk::CircuitConfig& config, const CacheEntryRules& rules, uint64_t stage,
                    uint64_t rate_bits, uint64_t pow_bits) {
  // The pair is looked up first, so a configuration is built for comparison only when the rules
  // accept its rate and proof-of-work bits at this stage.
  return accepts(rules.stages, stage, rate_bits, pow_bits) &&
         config == build_recursion_config(rules.shape, rate_bits, pow_bits, stage, stage == kLastStage);
}

bool configured_for_some_pair(const snark::plonk::CircuitConfig& config, const CacheEntryRules& rules,
                              uint64_t stage) {
  // Used for the first circuit inside a second entry's key, where matching any one pair of the
  // stage is enough.
  for (const StagePair& pair : rules.stages[stage]) {
    if (configured_for(config, rules, stage, pair.rate_bits, pair.pow_bits)) return true;
  }
  return false;
}

// ---- Writer ----

std::vector<uint8_t> constants_and_sigmas_section(const VerifierCircuitWithPolynomials& entry) {
  // Evaluates each polynomial over the n rows and lays the results out one polynomial after
  // another, constants before sigmas. With n = 4096, 2 constants, 80 sigmas and 3-byte indices,
  // the section takes (2 · 8 + 80 · 3) · 4096 = 1048576 bytes. Inconsistent polynomials are fatal
  // here, while the reader returns an error for bad bytes.
  const SectionShape shape(entry.verifier_data.common);
  const uint64_t n = shape.rows();
  const std::vector<Polynomial>& polys = entry.constants_sigmas;
  if (polys.size() < shape.num_constants + shape.num_sigmas) {
    platform::fatal("a second verifier entry holds fewer constant and sigma polynomials than its circuit has");
  }
  // Each polynomial gets room for exactly n values, so one of another length would leave a gap or
  // run into its neighbour's slice.
  for (uint64_t i = 0; i < shape.num_constants + shape.num_sigmas; ++i) {
    if (polys[i].len() != n) platform::fatal("a constant or sigma polynomial is not of its circuit's degree");
  }
  auto layout = CosetLayout::create(shape.degree_bits, shape.num_sigmas);
  if (!layout.ok()) platform::fatal(layout.error().message());
  const size_t width = layout->index_width();
  const auto table = snark_field::fft::fft_root_table<F>(n);
  const CosetIndexTable indices(*layout);

  // The buffer has its final size before the parallel loop starts. Task i writes its own slice
  // alone, so the tasks need no lock and their order does not matter.
  std::vector<uint8_t> out((shape.num_constants * kFieldBytes + shape.num_sigmas * width) * n);
  platform::par::for_each_index(shape.num_constants + shape.num_sigmas, [&](size_t i) {
    const std::vector<F> values = polys[i].fft_with_options(std::nullopt, &table).values;
    if (i < shape.num_constants) {
      uint8_t* at = out.data() + i * n * kFieldBytes;
      for (const F v : values) {
        platform::encoding::store_le(at, v.to_canonical_u64());
        at += kFieldBytes;
      }
      return;
    }
    uint8_t* at = out.data() + shape.num_constants * n * kFieldBytes + (i - shape.num_constants) * n * width;
    for (const F v : values) {
      // The index holds the coset number above the low degree_bits bits, which pick the element
      // inside the coset: with 12 degree bits, element 5 of coset 3 is 3 · 4096 + 5 = 12293.
      const std::optional<uint64_t> index = indices.index_of(v);
      if (!index) platform::fatal("a sigma value is not an element of its circuit's cosets");
      // At width 8 nothing can be cut off, and the test is skipped because shifting a 64-bit value
      // by 64 is undefined.
      if (width < 8 && (*index >> (8 * width)) != 0) platform::fatal("value overflows tight encoding");
      for (size_t b = 0; b < width; ++b) *at++ = static_cast<uint8_t>(*index >> (8 * b));
    }
  });
  return out;
}

platform::Status write_first_entries(Write& out, const FirstVerifierMap& first_verifiers) {
  std::vector<const FirstVerifierMap::value_type*> entries;
  for (const auto& entry : first_verifiers) entries.push_back(&entry);
  // Sorting makes the chunk order independent of the map's iteration order. The reader accepts
  // entries in any order, so changing the sort keys alters the bytes but not whether they can be
  // read.
  std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
    const FirstCircuitKey& x = a->first;
    const FirstCircuitKey& y = b->first;
    return std::tie(x.stark_degree_bits, x.rate_bits_0, x.pow_bits_0, x.pow_bits_1, x.rate_bits_1) <
           std::tie(y.stark_degree_bits, y.rate_bits_0, y.pow_bits_0, y.pow_bits_1, y.rate_bits_1);
  });
  for (const auto* entry : entries) {
    auto data = entry->second.to_bytes(kGates);
    if (!data.ok()) return platform::Error("Failed to serialize first circuit");
    // The length covers the key and the circuit but not its own four bytes, which is how
    // next_chunk steps over it.
    out.write_u32(static_cast<uint32_t>(FirstCircuitKey::kBytes + data->size()));
    out.write_bytes(entry->first.to_bytes());
    out.write_bytes(*data);
  }
  return platform::ok_status();
}

// The pointers borrow from the map, which must stay unchanged while the entries are in use. The
// key's bytes are kept because they serve twice, as the last sort key and as output.
struct SecondEntry {
  const SecondCircuitKey* key;
  const VerifierCircuitWithPolynomials* value;
  std::vector<uint8_t> key_bytes;
};

platform::Status write_second_entries(Write& out, const SecondVerifierMap& second_verifiers) {
  std::vector<SecondEntry> entries;
  for (const auto& [key, value] : second_verifiers) {
    LX_TRY_ASSIGN(std::vector<uint8_t> key_bytes, key.to_bytes());
    entries.push_back(SecondEntry{&key, &value, std::move(key_bytes)});
  }
  std::sort(entries.begin(), entries.end(), [](const SecondEntry& a, const SecondEntry& b) {
    // The tuples hold references, so the key bytes are compared without a copy. Both tuples must
    // stay within this one expression, since a temporary returned by a call in it ends there.
    return std::forward_as_tuple(a.key->first_circuit.degree_bits(), a.key->pow_bits_2, a.key->rate_bits_2,
                                 a.key_bytes) <
           std::forward_as_tuple(b.key->first_circuit.degree_bits(), b.key->pow_bits_2, b.key->rate_bits_2,
                                 b.key_bytes);
  });
  for (const SecondEntry& entry : entries) {
    auto verifier = entry.value->verifier_data.to_bytes(kGates);
    if (!verifier.ok()) return platform::Error("Failed to serialize second circuit");
    const std::vector<uint8_t> section = constants_and_sigmas_section(*entry.value);
    // The verifier gets a length of its own because the section follows it; the section is
    // whatever remains of the chunk. A key of 100 bytes, a verifier of 2000 and a section of 5000
    // give 100 + 4 + 2000 + 5000 = 7104.
    out.write_u32(static_cast<uint32_t>(entry.key_bytes.size() + kLengthBytes + verifier->size() + section.size()));
    out.write_bytes(entry.key_bytes);
    out.write_u32(static_cast<uint32_t>(verifier->size()));
    out.write_bytes(*verifier);
    out.write_bytes(section);
  }
  return platform::ok_status();
}

// ---- Reader ----

// The next chunk behind its u32 length; pos moves past it.
platform::Result<std::span<const uint8_t>> next_chunk(std::span<const uint8_t> bytes, uint64_t& pos) {
  // The subtraction cannot wrap: pos starts at the header's end, within the bytes, and moves only
  // after a whole chunk was found to fit. The returned chunk is a view, so the cache bytes must
  // outlive it.
  if (bytes.size() - pos < kLengthBytes) return platform::Error(kEndOfCacheData);
  const uint64_t len = load_le<uint32_t>(bytes.data() + pos);
  // The sum is taken in 64 bits, so even the largest u32 length cannot wrap past the test.
  if (pos + kLengthBytes + len > bytes.size()) return platform::Error(kEndOfCacheData);
  const std::span<const uint8_t> chunk = bytes.subspan(pos + kLengthBytes, len);
  pos += kLengthBytes + len;
  return chunk;
}

platform::Status read_first_entry(std::span<const uint8_t> chunk, const CacheEntryRules& rules,
                                  FirstVerifierMap& first_verifiers) {
  if (chunk.size() < FirstCircuitKey::kBytes) return platform::Error("truncated first circuit key");
  LX_TRY_ASSIGN(const FirstCircuitKey key, FirstCircuitKey::from_bytes(chunk.first(FirstCircuitKey::kBytes)));
  Buffer in(chunk.subspan(FirstCircuitKey::kBytes));
  auto data = in.read_verifier_circuit_data<FirstConfig>(kGates);
  if (!data.ok()) return platform::Error("Failed to deserialize first circuit");
  // The key states the rate and proof-of-work bits, and the circuit must have the very
  // configuration built from them, so a circuit filed under another pair's key is refused.
  if (!configured_for(data->common.config, rules, kFirstStage, key.rate_bits_1, key.pow_bits_1)) {
    return platform::Error("cache entry " + to_string(key) + " holds a first circuit this version does not build");
  }
  // A repeated key replaces the entry read before it.
  first_verifiers.insert_or_assign(key, std::move(data).value());
  return platform::ok_status();
}

// Checks the constants (canonical values) and the sigma indices (cosets below R) in the
// order they are stored, then the section's length, without allocating.
platform::Status check_section(std::span<const uint8_t> section, const SectionShape& shape, size_t width) {
  const uint64_t n = shape.rows();
  const uint64_t constant_values = saturating_mul(shape.num_constants, n);
  // The loop is bounded by what the section really holds, so a bad value among the constants
  // present is found before the missing ones are reported.
  const uint64_t present_constants = std::min<uint64_t>(section.size() / kFieldBytes, constant_values);
  for (uint64_t i = 0; i < present_constants; ++i) {
    if (load_le<uint64_t>(section.data() + i * kFieldBytes) >= F::ORDER) return platform::Error(kInvalidConstant);
  }
  // Missing constants give the same message as a bad value. Past this line the constants are known
  // to fit in the section, so the product and the subspan below stay in range.
  if (present_constants < constant_values) return platform::Error(kInvalidConstant);
  const std::span<const uint8_t> sigmas = section.subspan(constant_values * kFieldBytes);
  const uint64_t sigma_values = shape.num_sigmas * n;
  const uint64_t present_sigmas = std::min<uint64_t>(sigmas.size() / width, sigma_values);
  for (uint64_t i = 0; i < present_sigmas; ++i) {
    const uint64_t index = load_index(sigmas.data() + i * width, width);
    // An index is valid when its coset number is below the number of sigmas: with 12 degree bits
    // and 3 sigmas, 12293 names coset 3 and is refused, while 12287 is the last one allowed.
    if ((index >> shape.degree_bits) >= shape.num_sigmas) {
      return platform::Error("sigma index " + std::to_string(index) + " in polynomial data names coset " +
                             std::to_string(index >> shape.degree_bits) + " of " + std::to_string(shape.num_sigmas));
    }
  }
  if (present_sigmas < sigma_values) return platform::Error(kEndOfPolynomialData);
  // Both parts are present in full by now, so the subtraction cannot wrap, and the section must
  // end exactly here.
  const uint64_t left = sigmas.size() - sigma_values * width;
  if (left != 0) return platform::ensure_eq_failed("unexpected trailing bytes in polynomial data", left, 0);
  return platform::ok_status();
}

// The C constant polynomials then the R sigma polynomials of a checked section, each
// brought back to coefficients by an inverse FFT.
std::vector<Polynomial> decode_section(std::span<const uint8_t> section, const CosetLayout& layout,
                                       const SectionShape& shape) {
  // Must run after check_section, since it reads the values at fixed offsets without testing
  // bounds, canonical form or coset numbers again.
  const uint64_t n = shape.rows();
  const size_t width = layout.index_width();
  const auto table = snark_field::fft::fft_root_table<F>(n);
  std::vector<Polynomial> polys(shape.num_constants + shape.num_sigmas);
  // Each task fills one element of the presized vector, and the root table is shared for reading.
  platform::par::for_each_index(polys.size(), [&](size_t i) {
    std::vector<F> values(n);
    if (i < shape.num_constants) {
      const uint8_t* at = section.data() + i * n * kFieldBytes;
      for (uint64_t j = 0; j < n; ++j) values[j] = F::from_canonical_u64(load_le<uint64_t>(at + j * kFieldBytes));
    } else {
      // The sigma part begins after all the constants, at the same offset the writer uses.
      const uint8_t* at = section.data() + shape.num_constants * n * kFieldBytes + (i - shape.num_constants) * n * width;
      for (uint64_t j = 0; j < n; ++j, at += width) values[j] = layout.value_at(load_index(at, width));
    }
    polys[i] = snark_field::fft::ifft_with_options(snark_field::PolynomialValues<F>(std::move(values)),
                                                   std::nullopt, &table);
  });
  return polys;
}

platform::Result<std::vector<Polynomial>> read_section(std::span<const uint8_t> section,
                                                       const CommonCircuitData& common) {
  const SectionShape shape(common);
  // The shape is checked before anything else because the steps below shift by degree_bits and
  // size buffers from these numbers, which come from the cache itself.
  LX_TRY_STATUS(CosetLayout::check_shape(shape.degree_bits, shape.num_sigmas));
  LX_TRY_STATUS(check_section(section, shape, CosetLayout::index_width_for(shape.degree_bits, shape.num_sigmas)));
  // With no polynomials to decode, the check above has already required an empty section, and no
  // layout is needed.
  if (shape.num_constants + shape.num_sigmas == 0) return std::vector<Polynomial>{};
  LX_TRY_ASSIGN(const CosetLayout layout, CosetLayout::create(shape.degree_bits, shape.num_sigmas));
  return decode_section(section, layout, shape);
}

platform::Status read_second_entry(std::span<const uint8_t> chunk, const CacheEntryRules& rules,
                                   SecondVerifierMap& second_verifiers) {
  // The fixed part has to be present before the key's full length can be read from it; that length
  // is then compared with the chunk before the key is parsed.
  if (chunk.size() < SecondCircuitKey::kFixedBytes) return platform::Error("truncated SecondCircuitKey");
  LX_TRY_ASSIGN(const uint64_t key_len, SecondCircuitKey::serialized_len(chunk));
  if (chunk.size() < key_len) return platform::Error("truncated second circuit chunk");
  LX_TRY_ASSIGN(SecondCircuitKey key, SecondCircuitKey::from_bytes(chunk));
  const std::span<const uint8_t> rest = chunk.subspan(key_len);
  if (rest.size() < kLengthBytes) return platform::Error(kEndOfCacheData);
  const uint64_t verifier_len = load_le<uint32_t>(rest.data());
  // The length field was found present just above, so the subtraction cannot wrap.
  if (rest.size() - kLengthBytes < verifier_len) return platform::Error(kEndOfCacheData);
  Buffer in(rest.subspan(kLengthBytes, verifier_len));
  auto verifier = in.read_verifier_circuit_data<SecondConfig>(kGates);
  if (!verifier.ok()) return platform::Error("Failed to deserialize second circuit");
  // Both configurations are checked before the section is read, so the inverse FFTs run just for
  // circuits the rules accept.
  if (!configured_for_some_pair(key.first_circuit.config, rules, kFirstStage)) {
    return platform::Error("a second cache entry's key holds a first circuit this version does not build");
  }
  if (!configured_for(verifier->common.config, rules, kLastStage, key.rate_bits_2, key.pow_bits_2)) {
    return platform::Error("a second cache entry holds a second circuit this version does not build");
  }
  LX_TRY_ASSIGN(std::vector<Polynomial> polys,
                read_section(rest.subspan(kLengthBytes + verifier_len), verifier->common));
  // The decoded polynomials have passed checks of form so far; this one compares them with the
  // entry's own verifier, and a failure keeps the entry out of the map.
  LX_TRY_STATUS(snark::plonk::check_constants_sigmas_polys<SecondConfig>(polys, verifier->verifier_part,
                                                                         verifier->common));
  // The key and verifier are moved from here, so every check that reads them has to come earlier.
  second_verifiers.insert_or_assign(std::move(key),
                                    VerifierCircuitWithPolynomials{std::move(verifier).value(), std::move(polys)});
  return platform::ok_status();
}

}  // namespace

platform::Result<std::vector<uint8_t>> write_cache_bytes(const FirstVerifierMap& first_verifiers,
                                                         const SecondVerifierMap& second_verifiers) {
  // The counts and the order of the two groups are what the reader relies on to tell first chunks
  // from second ones, as a chunk carries no kind. If an entry fails to serialize, the partial
  // output is dropped and the error returned.
  Write out;
  out.write_bytes(kCacheMagic);
  out.write_u32(static_cast<uint32_t>(first_verifiers.size()));
  out.write_u32(static_cast<uint32_t>(second_verifiers.size()));
  LX_TRY_STATUS(write_first_entries(out, first_verifiers));
  LX_TRY_STATUS(write_second_entries(out, second_verifiers));
  return out.take();
}

platform::Result<VerifierMaps> read_cache_bytes(std::span<const uint8_t> bytes, const CacheEntryRules& rules) {
  VerifierMaps maps;
  // Input no longer than the header gives empty maps without a look at the magic. This covers an
  // empty input as well as a cache written from two empty maps.
  if (bytes.size() <= kCacheHeaderBytes) return maps;
  if (!std::equal(std::begin(kCacheMagic), std::end(kCacheMagic), bytes.begin())) return platform::Error(kBadMagic);
  const uint32_t first_count = load_le<uint32_t>(bytes.data() + 4);
  const uint32_t second_count = load_le<uint32_t>(bytes.data() + 8);
  uint64_t pos = kCacheHeaderBytes;
  // The count reserves no memory; one larger than the chunks present ends in an error from
  // next_chunk. Any entry that fails makes the whole read fail, so the caller gets no partly
  // filled maps.
  for (uint32_t i = 0; i < first_count; ++i) {
    LX_TRY_ASSIGN(const std::span<const uint8_t> chunk, next_chunk(bytes, pos));
    LX_TRY_STATUS(read_first_entry(chunk, rules, maps.first_verifiers));
  }
  for (uint32_t i = 0; i < second_count; ++i) {
    LX_TRY_ASSIGN(const std::span<const uint8_t> chunk, next_chunk(bytes, pos));
    LX_TRY_STATUS(read_second_entry(chunk, rules, maps.second_verifiers));
  }
  return maps;
}

}  // namespace zk_pow::circuit::circuit_utils
