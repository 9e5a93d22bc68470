/*
 * Turns a row program's round records into the BLAKE3 columns of a trace. A sequential pass walks
 * the rows in order, since a child or linked chaining value is read from XOR outputs that an
 * earlier row must already hold; it slides a 16-word message window along, computes the output of
 * eight-row compressions and lists the compressions it finds as jobs. A parallel pass then expands
 * each job into windows, round messages and half-step states. Blocks 1..3 of an output row are
 * solved from the state that opens the following row, with the last row followed by row 0.
 */
#include "proof/zk_pow/circuit/chip/blake3/trace.h"

#include <bit>
#include <string>
#include <vector>

#include "blake3_raw/blake3_raw.h"
#include "proof/platform/fatal.h"
#include "proof/platform/par.h"
#include "proof/zk_pow/circuit/chip/blake3/program.h"

namespace zk_pow::circuit::chip::blake3 {

using pearl_program::Blake3Tweak;
using pearl_program::BlakeRoundLogic;
using pearl_program::RoundInput;
using pearl_program::RoundView;
using snark_field::GoldilocksField;
using utils::trace_utils::TraceView;

namespace {

// Eight words take one cell each and eight take 32 bit cells: 8 + 8 * 32 = 264.
constexpr size_t kStateCells = 264;
constexpr size_t kRounds = 7;
constexpr size_t kCompressionRows = pearl_program::kRowsPerCompression;
// Jobs handed to one task of the parallel pass.
constexpr size_t kJobsPerTask = 16;

uint32_t low32(GoldilocksField x) { return static_cast<uint32_t>(x.to_canonical_u64()); }

void put_word(GoldilocksField* cells, uint32_t v) { *cells = GoldilocksField::from_canonical_u64(v); }

void put_bits(GoldilocksField* cells, uint32_t v) {
  // Least significant bit first; get_bits relies on the same order.
  for (size_t i = 0; i < 32; ++i) cells[i] = GoldilocksField::from_canonical_u64((v >> i) & 1);
}

uint32_t get_bits(const GoldilocksField* cells) {
  uint32_t v = 0;
  for (size_t i = 0; i < 32; ++i) v |= static_cast<uint32_t>(cells[i].to_canonical_u64() & 1) << i;
  return v;
}

// Cell offsets of the words of a state block: a, b (bits), c, d (bits).
constexpr size_t word_offset(size_t word) {
  // Word 6 is in group 1 with k = 2, so its bits start at 4 + 32 * 2 = 68; word 9 is in group 2
  // with k = 1, so its single cell is 132 + 1 = 133.
  const size_t group = word / 4, k = word % 4;
  constexpr size_t kGroupStart[4] = {0, 4, 132, 136};
  return kGroupStart[group] + (group % 2 == 1 ? 32 * k : k);
}
constexpr bool is_bit_word(size_t word) { return (word / 4) % 2 == 1; }

// The halves of the four G functions of a step: words (a, b, c, d) and the message word.
struct HalfG {
  size_t a, b, c, d;
};
constexpr HalfG kColumn[4] = {{0, 4, 8, 12}, {1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}};
// On a diagonal b, c and d lie one, two and three columns after a, modulo 4. complete_output_row
// solves this wiring backwards with its own index arithmetic, so the two must change together.
constexpr HalfG kDiagonal[4] = {{0, 5, 10, 15}, {1, 6, 11, 12}, {2, 7, 8, 13}, {3, 4, 9, 14}};

// Group k takes message word first_msg + 2k, which leaves the words between for the second half of
// the same step. Each statement uses the result of the one before, so their order is fixed, and
// the uint32_t sums wrap modulo 2^32 as BLAKE3 needs.
void half_step(Words16& v, const HalfG (&g)[4], const Words16& m, size_t first_msg, unsigned r1, unsigned r2) {
  for (size_t k = 0; k < 4; ++k) {
    const HalfG& w = g[k];
    v[w.a] = v[w.a] + v[w.b] + m[first_msg + 2 * k];
    v[w.d] = std::rotr(v[w.d] ^ v[w.a], static_cast<int>(r1));
    v[w.c] = v[w.c] + v[w.d];
    v[w.b] = std::rotr(v[w.b] ^ v[w.c], static_cast<int>(r2));
  }
}

std::string row_text(uint64_t r) { return "BLAKE3 trace row " + std::to_string(r) + ": "; }

// The rows holding the outputs of eight-row compressions finished so far.
class Links {
 public:
  explicit Links(size_t rows) : ready_(rows, 0) {}
  void mark(uint64_t r) { ready_[r] = 1; }
  // The row a link of row r names, if it is an earlier compression's output row.
  uint64_t check(uint64_t r, uint64_t target, const char* what) const {
    // The comparison with r comes first: it keeps target inside ready_ before the flag is read,
    // and it rules out links to the same or a later row, whose output is not there yet.
    if (target >= r || ready_[target] == 0)
      platform::fatal(row_text(r) + what + " " + std::to_string(target) +
                      " is not the output row of an earlier eight-row compression");
    return target;
  }

 private:
  std::vector<uint8_t> ready_;
};

// The part of the fill that must run in row order. The window and the links carry over from row to
// row, and a row's chaining values can depend on the output of any compression finished before it.
template <class L, class Round>
struct SequentialPass {
  using Traits = pearl_program::RoundTraits<Round>;

  const TraceView& trace;
  std::span<const Round> records;
  Words8 job_key, commitment_key;
  size_t rows;
  Links links;
  std::vector<CompressionJob> jobs;
  // The latest 16 message words, oldest first. At two words a row, eight rows replace it
  // completely, so at an output row it is that compression's whole block.
  Words16 window{};

  void load_message(uint64_t r, std::span<GoldilocksField> row, const RoundView& rec) {
    switch (rec.input) {
      case RoundInput::kMatrixDword:
      case RoundInput::kRoutingDword:
      case RoundInput::kExternalDword:
        // Eight byte cells become two little-endian words in the places the shift has just
        // cleared: bytes 1, 2, 0, 0 give 0x0201.
        for (size_t w = 0; w < 2; ++w) {
          uint32_t word = 0;
          for (size_t b = 0; b < 4; ++b) word |= (low32(row[L::kInputBytes + 4 * w + b]) & 0xff) << (8 * b);
          window[14 + w] = word;
        }
        break;
      case RoundInput::kChildCv: {
        // A child fills the upper half of the window in one go. Four rows later the shifts have
        // moved it to words 0..7, so a left child loaded four rows before the right one ends up in
        // front of it.
        const auto src = trace.row(links.check(r, rec.row, Traits::kChildName));
        for (size_t k = 0; k < 8; ++k) window[8 + k] = low32(src[L::kXorOutputs + k]);
        break;
      }
      case RoundInput::kJackpotWords:
        // Replaces the whole window, so nothing from earlier rows is left in it.
        window = utils::trace_utils::read_u32s(row, L::kJackpotWords);
        break;
      case RoundInput::kNothing:
        break;
      case RoundInput::kInvalid:
        platform::fatal(row_text(r) + "message source " + std::to_string(rec.form) + " out of range");
    }
  }

  void write_chaining_values(uint64_t r, std::span<GoldilocksField> row, const RoundView& rec) {
    Words8 linked{};
    if (rec.linked_row) {
      const auto src = trace.row(links.check(r, *rec.linked_row, Traits::kLinkName));
      for (size_t k = 0; k < 8; ++k) {
        row[L::kLinkedCv + k] = src[L::kXorOutputs + k];
        linked[k] = low32(src[L::kXorOutputs + k]);
      }
    } else {
      // Rows without a link get explicit zeros, so the columns do not keep what the trace held
      // before.
      for (size_t k = 0; k < 8; ++k) row[L::kLinkedCv + k] = GoldilocksField::ZERO;
    }
    // The jackpot key takes precedence over a link, and the job key is what remains when neither
    // applies.
    const Words8& cv = rec.jackpot_key ? commitment_key : rec.cv_from_link() ? linked : job_key;
    for (size_t k = 0; k < 8; ++k) put_word(&row[L::kInputCv + k], cv[k]);
  }

  // Row r ends an eight-row compression from row s: its output, which later links read.
  void finish_compression(uint64_t s, uint64_t r, const Blake3Tweak& tweak) {
    // The chaining value belongs to the first row and was written when the pass went through it;
    // the block is complete only now, at the last row.
    const auto first = trace.row(s);
    Words8 cv{};
    for (size_t k = 0; k < 8; ++k) cv[k] = low32(first[L::kInputCv + k]);
    const Words8 out = blake3_compress_words(cv, window, tweak);
    const auto last = trace.row(r);
    for (size_t k = 0; k < 8; ++k) put_word(&last[L::kXorOutputs + k], out[k]);
    // Marked only after the output is in the trace, since a row that passes the link check reads
    // these cells at once.
    links.mark(r);
  }

  void run() {
    for (uint64_t r = 0; r < rows; ++r) {
      const auto row = trace.row(r);
      const RoundView rec = Traits::view(records[r]);
      window = shift_buffer(window);
      load_message(r, row, rec);
      write_chaining_values(r, row, rec);
      // A compression ends where the next row is at position 1. The last row looks at row 0, so a
      // compression may close at the end of the trace.
      if (Traits::view(records[(r + 1) % rows]).position != 1) continue;
      const uint64_t f = rec.position;
      // The position of the last row is also the length. At r = 7 and f = 8 the start is 0; a
      // larger f would make the unsigned start wrap around.
      if (f == 0 || f > r + 1)
        platform::fatal(row_text(r) + "a compression of " + std::to_string(f) + " rows cannot end here");
      const uint64_t s = r + 1 - f;
      const auto& tweak = *Traits::view(records[s]).tweak;
      CompressionJob job{s, r, tweak ? *tweak : Blake3Tweak::none()};
      // Only eight-row compressions have an output computed here and are marked for links; shorter
      // ones become jobs without a block.
      if (f == kCompressionRows) {
        if (!tweak) platform::fatal(row_text(s) + "an eight-row compression needs a tweak on its first row");
        finish_compression(s, r, *tweak);
        job.has_block = true;
        job.block = window;
      }
      jobs.push_back(job);
    }
  }
};

// Rows s .. s + 7 of an eight-row compression: row s + z holds the 2z + 2 oldest message
// words at the right end of its window and the block permuted z times as its round
// message; the next seven rows' windows start with this one shifted on.
template <class L>
void write_block_windows(const TraceView& trace, const CompressionJob& job) {
  const Words16& window = job.block;
  const size_t rows = trace.num_rows();
  Words16 msg = window;
  for (size_t z = 0; z < kCompressionRows; ++z) {
    const auto row = trace.row(job.start + z);
    // Two more words have arrived with each row: row z = 0 writes cells 14 and 15, row z = 7 all
    // sixteen.
    const size_t words = 2 * z + 2;
    for (size_t j = 0; j < words; ++j) put_word(&row[L::kMsgWindow + 16 - words + j], window[j]);
    for (size_t i = 0; i < 16; ++i) put_word(&row[L::kRoundMsg + i], msg[i]);
    msg = blake3_permute_msg(msg);
  }
  Words16 shifted = window;
  for (size_t x = 1; x < kCompressionRows; ++x) {
    shifted = shift_buffer(shifted);
    const auto row = trace.row((job.end + x) % rows);
    // Fills the cells to the left of those the following compression writes: for x = 1 this is
    // cells 0..13, and that compression's first row writes 14 and 15. Parallel jobs therefore
    // touch different cells of a shared row.
    for (size_t j = 0; j < 16 - 2 * x; ++j) put_word(&row[L::kMsgWindow + j], shifted[j]);
  }
}

// The initial state of a compression: its first row's chaining value and its tweak.
template <class L>
Words16 initial_state(const TraceView& trace, const CompressionJob& job) {
  const auto first = trace.row(job.start);
  Words8 cv{};
  for (size_t k = 0; k < 8; ++k) cv[k] = low32(first[L::kInputCv + k]);
  return blake3_initial_state(cv, job.tweak);
}

// Round rows from the initial state: block 0, the three half states, the XOR outputs;
// the output row gets block 0 and the compression output.
template <class L>
void fill_job(const TraceView& trace, const CompressionJob& job) {
  // The windows come first because the round loop below reads its messages back from the round
  // message columns.
  if (job.has_block) write_block_windows<L>(trace, job);
  Words16 state = initial_state<L>(trace, job);
  // A one-row compression has start equal to end, so it gets its initial state and XOR outputs but
  // no rounds.
  for (uint64_t i = job.start; i <= job.end; ++i) {
    const auto row = trace.row(i);
    write_blake3_state(row, L::kState, state);
    if (i == job.end) {
      for (size_t k = 0; k < 8; ++k) put_word(&row[L::kXorOutputs + k], state[k] ^ state[k + 8]);
      break;
    }
    // compute_blake3_round changes the state in place, and the XOR outputs below still need the b
    // and d words from the start of the round.
    const Words16 before = state;
    const Words16 msg = utils::trace_utils::read_u32s(row, L::kRoundMsg);
    const auto halves = compute_blake3_round(state, msg);
    // The fourth state is not stored in this row: it stays in state and becomes block 0 of the
    // next row.
    for (size_t b = 0; b < 3; ++b) write_blake3_state(row, L::kState + kStateCells * (b + 1), halves[b]);
    for (size_t k = 0; k < 4; ++k) {
      // The first four cells use b and d after the first half step, the other four use them from
      // block 0. complete_output_row arranges an output row so that this same formula gives the
      // compression output.
      put_word(&row[L::kXorOutputs + k], halves[0][4 + k] ^ halves[0][12 + k]);
      put_word(&row[L::kXorOutputs + 4 + k], before[4 + k] ^ before[12 + k]);
    }
  }
}

// Blocks 1..3 of an output row, chosen so that the carry and booleanity constraints hold
// into the next row's block 0 while block 1's bit runs hold a_k and c_k (the XOR
// outputs then read the compression output); n is the next row's block 0.
template <class L>
void complete_output_row(const TraceView& trace, uint64_t r, const Words16& n) {
  // Sums and differences wrap modulo 2^32, and words left at zero, such as b and d of block 2,
  // drop out of the additions they take part in.
  const auto row = trace.row(r);
  const Words16 v = read_blake3_state(row, L::kState);
  const Words16 m = utils::trace_utils::read_u32s(row, L::kRoundMsg);
  Words16 b1{}, b2{}, b3{};
  for (size_t k = 0; k < 4; ++k) {
    b1[k] = v[k] + v[4 + k] + m[2 * k];
    b1[4 + k] = v[k];
    // Doubling follows from c' = c + d' once d' is set to c: with v[8] = 5, block 1 holds d = 5
    // and c = 10.
    b1[8 + k] = 2 * v[8 + k];
    b1[12 + k] = v[8 + k];
    b2[k] = b1[k] + v[k] + m[2 * k + 1];
    b2[8 + k] = 2 * v[8 + k];
    b3[k] = b2[k] + m[8 + 2 * k];
  }
  // The diagonal half steps are solved backwards from n. With n[8] = 20, n[13] = 7 and v[8] = 5,
  // b3[8] is 13 and b3[13] is 3; forwards, 10 + 3 = 13 and 13 + 7 = 20.
  for (size_t j = 0; j < 4; ++j) {
    const size_t j1 = (j + 1) % 4;
    b3[8 + j] = n[8 + j] - n[12 + j1];
    b3[12 + j1] = b3[8 + j] - 2 * v[8 + j];
  }
  // The b words of block 3 are still free, so they absorb whatever is missing for the last a
  // addition to reach n[k]; this needs b3[k] from the first loop.
  for (size_t k = 0; k < 4; ++k) b3[4 + (k + 1) % 4] = n[k] - b3[k] - m[9 + 2 * k];
  write_blake3_state(row, L::kState + kStateCells, b1);
  write_blake3_state(row, L::kState + 2 * kStateCells, b2);
  write_blake3_state(row, L::kState + 3 * kStateCells, b3);
}

}  // namespace

void write_blake3_state(std::span<GoldilocksField> row, size_t column, const Words16& state) {
  // The cells are written through a raw pointer, so the whole block is checked against the row
  // once, up front.
  platform::check_range(column, column + kStateCells, row.size());
  GoldilocksField* cells = row.data() + column;
  for (size_t w = 0; w < 16; ++w) {
    if (is_bit_word(w)) {
      put_bits(cells + word_offset(w), state[w]);
    } else {
      put_word(cells + word_offset(w), state[w]);
    }
  }
}

Words16 read_blake3_state(std::span<const GoldilocksField> row, size_t column) {
  platform::check_range(column, column + kStateCells, row.size());
  const GoldilocksField* cells = row.data() + column;
  Words16 state{};
  for (size_t w = 0; w < 16; ++w)
    state[w] = is_bit_word(w) ? get_bits(cells + word_offset(w)) : low32(cells[word_offset(w)]);
  return state;
}

std::array<Words16, 4> compute_blake3_round(Words16& state, const Words16& message) {
  std::array<Words16, 4> out{};
  half_step(state, kColumn, message, 0, 16, 12);
  out[0] = state;
  half_step(state, kColumn, message, 1, 8, 7);
  out[1] = state;
  half_step(state, kDiagonal, message, 8, 16, 12);
  out[2] = state;
  half_step(state, kDiagonal, message, 9, 8, 7);
  out[3] = state;
  return out;
}

Words16 blake3_permute_msg(const Words16& message) {
  Words16 out{};
  for (size_t i = 0; i < 16; ++i) out[i] = message[blake3_raw::kMsgPermutation[i]];
  return out;
}

Words16 blake3_inverse_permute_msg(const Words16& message) {
  Words16 out{};
  // Writes through the same table that blake3_permute_msg reads through, so applying both in
  // either order gives the message back.
  for (size_t i = 0; i < 16; ++i) out[blake3_raw::kMsgPermutation[i]] = message[i];
  return out;
}

Words16 shift_buffer(const Words16& window) {
  Words16 out{};
  for (size_t i = 0; i + 2 < 16; ++i) out[i] = window[i + 2];
  return out;
}

Words16 blake3_initial_state(const Words8& cv, const Blake3Tweak& tweak) {
  Words16 v{};
  for (size_t k = 0; k < 8; ++k) v[k] = cv[k];
  for (size_t k = 0; k < 4; ++k) v[8 + k] = blake3_raw::kIv[k];
  v[12] = tweak.counter_low;
  v[13] = tweak.counter_high;
  v[14] = tweak.block_len;
  v[15] = tweak.flags;
  return v;
}

Words8 blake3_compress_words(const Words8& cv, const Words16& message, const Blake3Tweak& tweak) {
  Words16 state = blake3_initial_state(cv, tweak);
  Words16 msg = message;
  for (size_t round = 0; round < kRounds; ++round) {
    // Only the in-place update matters here; the returned half-step states are dropped.
    compute_blake3_round(state, msg);
    msg = blake3_permute_msg(msg);
  }
  Words8 out{};
  for (size_t k = 0; k < 8; ++k) out[k] = state[k] ^ state[k + 8];
  return out;
}

template <class Layout, class Round>
std::vector<CompressionJob> assemble_compressions(const TraceView& trace,
                                                  std::span<const std::type_identity_t<Round>> records,
                                                  const api::proof::CompiledPublicParams& params) {
  const size_t rows = trace.num_rows();
  if (records.size() < rows)
    platform::fatal("BLAKE3 trace: " + std::to_string(records.size()) + " round records for " + std::to_string(rows) +
                    " rows");
  if (rows == 0) return {};
  // Aggregate initialisation follows the order of the members, so the two keys, which have the
  // same type, must stay in this order: job key first, then the key made from the A noise seed.
  SequentialPass<Layout, Round> pass{trace,       records, key_words_from_bytes(params.job_key),
                                     key_words_from_bytes(params.a_noise_seed()), rows, Links(rows), {}, {}};
  pass.jobs.reserve(rows);
  pass.run();
  // A member of a local object is not moved implicitly on return, so without the move the list
  // would be copied.
  return std::move(pass.jobs);
}

template <class Layout>
void fill_compression_states(const TraceView& trace, std::span<const CompressionJob> jobs) {
  const size_t rows = trace.num_rows();
  // Whether job j's output row is followed by the next job's first row, whose block 0 is
  // then that job's initial state and can be worked out here without waiting for it.
  auto next_job = [&](size_t j) -> const CompressionJob* {
    // The last job is compared with the first. A single job that covers rows 0..7 of an eight-row
    // trace is its own successor, since (7 + 1) % 8 = 0.
    const CompressionJob& next = jobs[j + 1 < jobs.size() ? j + 1 : 0];
    return next.start == (jobs[j].end + 1) % rows ? &next : nullptr;
  };
  platform::par::for_ranges(0, jobs.size(), kJobsPerTask, [&](size_t lo, size_t hi) {
    for (size_t j = lo; j < hi; ++j) {
      fill_job<Layout>(trace, jobs[j]);
      // The successor's initial state comes from its input chaining value, which the sequential
      // pass wrote, and its tweak, so it does not matter whether another task has filled that job
      // yet.
      if (const CompressionJob* next = next_job(j))
        complete_output_row<Layout>(trace, jobs[j].end, initial_state<Layout>(trace, *next));
    }
  });
  // The rest read the next row's block 0 as the pass left it.
  for (size_t j = 0; j < jobs.size(); ++j) {
    // These rows wait until the parallel pass is over, because they read block 0 cells of a row
    // that no adjoining job describes.
    if (next_job(j) != nullptr) continue;
    const uint64_t r = jobs[j].end;
    complete_output_row<Layout>(trace, r, read_blake3_state(trace.row((r + 1) % rows), Layout::kState));
  }
}

template <class Layout, class Round>
void fill_blake_data(const TraceView& trace, std::span<const std::type_identity_t<Round>> records,
                     const api::proof::CompiledPublicParams& params) {
  const std::vector<CompressionJob> jobs = assemble_compressions<Layout, Round>(trace, records, params);
  fill_compression_states<Layout>(trace, jobs);
}

// Both layouts with their records.
template std::vector<CompressionJob> assemble_compressions<pearl_layout::PearlLayout, BlakeRoundLogic>(
    const TraceView&, std::span<const BlakeRoundLogic>, const api::proof::CompiledPublicParams&);
template std::vector<CompressionJob> assemble_compressions<pearl_layout_v1::PearlLayout, logic_v1::BlakeRoundLogic>(
    const TraceView&, std::span<const logic_v1::BlakeRoundLogic>, const api::proof::CompiledPublicParams&);
// The template bodies are in this source file, so a further layout needs its own instantiations
// here before other files can link against them.
template void fill_compression_states<pearl_layout::PearlLayout>(const TraceView&, std::span<const CompressionJob>);
template void fill_compression_states<pearl_layout_v1::PearlLayout>(const TraceView&, std::span<const CompressionJob>);
template void fill_blake_data<pearl_layout::PearlLayout, BlakeRoundLogic>(const TraceView&,
                                                                           std::span<const BlakeRoundLogic>,
                                                                           const api::proof::CompiledPublicParams&);
template void fill_blake_data<pearl_layout_v1::PearlLayout, logic_v1::BlakeRoundLogic>(
    const TraceView&, std::span<const logic_v1::BlakeRoundLogic>, const api::proof::CompiledPublicParams&);

}  // namespace zk_pow::circuit::chip::blake3
