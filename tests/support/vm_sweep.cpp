// MPFR is too slow for 2^32 arguments. The function's double-precision twin, whose own rows vouch
// for it, finds the worst argument of each binade instead, and MPFR judges those.
//
// A double function, and a float function of several numbers, whose elements are too many to try
// them all, is swept densely instead: each side of zero that its rows draw from is cut into
// binades, a binade into sixteenths by its leading bits, where tables cut it, and MPFR judges
// thousands of arguments in each piece, its ends among them. An element of several numbers, such as
// the parts of complex ones, has each of its numbers cut so in turn, the others drawn from the
// rows' regions, and then the quantities that the rows name, such as a ratio that indexes a table:
// into binades, or at the edges of the table's rows where a row gives them. Each piece should judge
// 10^4 of its arguments, after those that a narrower row owns are left to it, unless it holds fewer
// than that in all; a piece that lost some so draws more until it does, as far as it may. The
// sweep prints the least piece of each function, and a full sweep fails at any that fall short. A
// float function's pieces of its numbers are drawn, and its climbs step, along the floats.
//
// Then the search is aimed at the worst that the pieces found: the pieces with the largest errors
// draw again, those beside a switch that the row scans draw many more, judged cheaply, and the
// sweep climbs from the worst elements (below), and from those that the row names, so that a
// figure is the highest that any of them found. Where a row knows the worst error
// that its arithmetic allows in closed form, and the search finds less, the function's figure is
// that bound.
#include "support/vm_sweep.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "simd/classify.h"
#include "simd/convert.h"
#include "support/vm_errors.h"

namespace zeb::test {

namespace {

constexpr int kSamples = 200'000, kFlushSamples = 20'000;
constexpr int kChunk = 2048;
constexpr int kSlots = 3;

// Everything from 2^128 on counts as one number.
f64x2 clamped(f64x2 x) { return min(max(x, splat<f64x2>(-0x1p128)), splat<f64x2>(0x1p128)); }

// An exact result, made ready once for the errors of all three accuracies.
struct Reference {
  f64x2 clamped;
  f64x2 per_ulp;  // the inverse of an ulp of a float in the result's binade
  i64x2 is_number;
};

Reference reference_of(f64x2 exact) {
  const f64x2 clamped_exact = clamped(exact);
  const f64x2 binade = keep_bits(clamped_exact, Ieee<double>::kExponentMask);
  const f64x2 ulp = max(binade, splat<f64x2>(FLT_MIN)) * 0x1p-23;
  return {clamped_exact, splat<f64x2>(1) / ulp, equal(exact, exact)};
}

// In ulps of a float. The ulp is a power of two from 2^-149 to 2^105, and no distance divided by it
// is subnormal, so multiplying by its inverse gives the quotient's bits.
f64x2 error_of(f64x2 result, const Reference& exact) {
  const f64x2 error = abs(clamped(result) - exact.clamped) * exact.per_ulp;
  const i64x2 one_is_nan = equal(result, result) ^ exact.is_number;
  return select(one_is_nan, splat<f64x2>(kInf), error);
}

// Finds the worst argument of each slot among consecutive floats: the first of those whose error is
// the largest.
class Search {
 public:
  Search(const Function& function, const Function& twin) : function_(function), twin_(twin) {}

  // A slot whose kernel serves an earlier slot too takes that slot's results, as the kernel gives
  // the same results for the same arguments. Where `calling_every_slot`, each slot is called all
  // the same, and must agree.
  void take_chunk(u32 first, u32 step, bool calling_every_slot) {
    for (u32 i = 0; i < kChunk; ++i) wide_[i] = arguments_[i] = from_bits(first + i * step);
    {
      // The error mode decides only what a report does, so the twin's results are the same
      // without reports, and its special lanes cost less.
      const ScopedMode unreported(ARQ_ERRMODE_NOERR);
      call(twin_, ARQ_SLOT_HA, wide_, exact_);
    }
    for (int i = 0; i < numbers(); i += 2) references_[i / 2] = reference_of(load(exact_ + i));
    for (int slot = 0; slot < kSlots; ++slot) {
      const int same_kernel = first_slot_with_kernel_of(slot);
      if (same_kernel == slot || calling_every_slot) {
        call(function_, slot, arguments_, results_[slot]);
      }
      if (same_kernel < slot && calling_every_slot) expect_same_results(same_kernel, slot, first);
      Worst& chunk = chunk_worst_[slot];
      const int same = same_kernel < slot ? same_kernel : first_slot_with_results_of(slot);
      chunk = same < slot ? chunk_worst_[same] : Worst{largest_error(slot)};
      if (!(chunk.error > worst_error_[slot])) continue;
      if (chunk.position < 0) chunk.position = first_with_error(same, chunk.error);
      worst_error_[slot] = chunk.error;
      worst_argument_[slot] = wide_[chunk.position / function_.result_parts % kChunk];
    }
  }

  void append_worst(Numbers& numbers) const {
    numbers.insert(numbers.end(), std::begin(worst_argument_), std::end(worst_argument_));
  }

 private:
  // The largest error among a chunk's results, and the first result with it, once it is sought.
  struct Worst {
    double error;
    int position = -1;
  };

  template <class T>
  static void call(const Function& f, int slot, T* arguments, T* results) {
    f.invoke({slot, false, kChunk, {{{arguments, 1}}}, {{{results, 1}, {results + kChunk, 1}}}});
  }

  // The numbers of a chunk's results.
  int numbers() const { return function_.results * kChunk * function_.result_parts; }

  int first_slot_with_kernel_of(int slot) const {
    const auto& kernels = function_.unit_kernels;
    if (!kernels[slot]) return slot;
    return int(std::find(kernels.begin(), kernels.begin() + slot, kernels[slot]) - kernels.begin());
  }

  bool same_results(int earlier, int slot) const {
    return !std::memcmp(results_[earlier], results_[slot], numbers() * sizeof(float));
  }

  void expect_same_results(int earlier, int slot, u32 first) const {
    EXPECT_TRUE(same_results(earlier, slot))
        << function_.name << " differs between slots " << earlier << " and " << slot
        << ", which share a kernel, in the chunk from " << from_bits(first);
  }

  // The first slot whose results have the same bits as this one's, and so its errors. A slot that
  // shares an earlier slot's kernel holds no results of its own.
  int first_slot_with_results_of(int slot) const {
    for (int earlier = 0; earlier < slot; ++earlier) {
      if (first_slot_with_kernel_of(earlier) == earlier && same_results(earlier, slot))
        return earlier;
    }
    return slot;
  }

  // As no error is a NaN, max takes every one.
  double largest_error(int slot) const {
    f64x2 largest = splat<f64x2>(0);
    for (int i = 0; i < numbers(); i += 4) {
      const auto [low, high] = widen(load(results_[slot] + i));
      largest = max(error_of(low, references_[i / 2]), largest);
      largest = max(error_of(high, references_[i / 2 + 1]), largest);
    }
    return std::max(largest[0], largest[1]);
  }

  int first_with_error(int slot, double error) const {
    for (int i = 0;; i += 4) {
      const auto [low, high] = widen(load(results_[slot] + i));
      const u32 lanes = lane_bits(equal(error_of(low, references_[i / 2]), error)) |
                        lane_bits(equal(error_of(high, references_[i / 2 + 1]), error)) << 2;
      if (lanes) return i + std::countr_zero(lanes);
    }
  }

  const Function &function_, &twin_;
  float arguments_[kChunk], results_[kSlots][2 * kChunk];
  double wide_[kChunk], exact_[2 * kChunk];
  Reference references_[kChunk];
  Worst chunk_worst_[kSlots];
  double worst_error_[kSlots] = {}, worst_argument_[kSlots] = {0.75, 0.75, 0.75};
};

Numbers hardest_floats(const Function& function, const Function& twin, u32 step) {
  const ScopedMode quiet(ARQ_ERRMODE_IGNORE);
  constexpr u64 kBinade = Ieee<float>::kHiddenBit;
  Numbers hardest;
  for (u64 binade = 0; binade < u64{1} << 32; binade += kBinade) {
    Search search(function, twin);
    // The first chunk of each binade checks that slots sharing a kernel agree.
    for (u64 i = 0; i < kBinade; i += u64{kChunk} * step) search.take_chunk(binade + i, step, !i);
    search.append_worst(hardest);
  }
  return hardest;
}

// ZEB_STEP=n in the environment takes only every n-th float, for a quicker look.
u32 requested_step() {
  const char* step = std::getenv("ZEB_STEP");
  return step ? std::atoi(step) : 1;
}

constexpr int kPieceSamples = 10'000, kFunctionSamples = 1'000'000;
constexpr int kPartsOfABinade = 16, kMostBinadesInParts = 64;
constexpr int kSpanSamples = 1 << 14, kBatch = 1 << 16;

// The arguments with encodings first to last, on one side of zero.
struct Piece {
  u64 first, last;
};

// The float encodings of the floats within a piece of double magnitudes, which are its numbers
// where a float function takes them; first above last where it holds none.
Piece floats_of(Piece piece) {
  const double low = from_bits(piece.first), high = from_bits(piece.last);
  float first = static_cast<float>(low), last = static_cast<float>(high);
  if (first < low) first = std::nextafter(first, HUGE_VALF);
  if (last > high) last = std::nextafter(last, 0.0f);
  return {std::bit_cast<u32>(first), std::bit_cast<u32>(last)};
}

// The encodings that a piece holds of the numbers that it gives: floats, or doubles.
u64 encodings_in(Piece piece, bool along_floats) {
  if (along_floats) piece = floats_of(piece);
  return piece.first <= piece.last ? piece.last - piece.first + 1 : 0;
}

// The least and the largest magnitude that a region or a row draws on one side of zero, as
// encodings.
struct Span {
  u64 least = ~u64{0}, most = 0;

  bool holds(u64 magnitude) const { return least <= magnitude && magnitude <= most; }
};

// A span that ends just below a power of two, as the domains of the inverse error functions and the
// arcsine do, reaches it: few draws come as near as the pieces that cut the distance to it.
Span reaching_a_near_power_of_two(Span span) {
  if (span.least > span.most) return span;
  const int highest = std::ilogb(from_bits(span.most));
  const double end = std::ldexp(1.0, highest + 1);
  if (highest < DBL_MAX_EXP - 1 && from_bits(span.most) > end * (1 - 0x1p-10)) {
    span.most = bits(end) - 1;
  }
  return span;
}

// What a region draws of a quantity of its elements on each side of zero, as far as it is cut: the
// span of the draws and how many fall in each binade. The region takes the pieces near a power of
// two that its span reaches, and owns the elements drawn there.
struct Drawn {
  static constexpr int kBinades = 1023 + 1074 + 1;  // by the exponent of 2^-1074 to 2^1023

  std::array<Span, 2> spans;
  std::array<std::vector<int>, 2> per_binade = {std::vector<int>(kBinades),
                                                std::vector<int>(kBinades)};

  static int binade(double magnitude) { return std::ilogb(magnitude) + 1074; }
};

Drawn drawn_of(const Function& f, const Region& region, const SweepCut& cut) {
  Random random(1);
  Drawn drawn;
  const Numbers elements = draw(f, region, kSpanSamples, random);
  const int width = f.argument_numbers();
  for (size_t i = 0; i < elements.size(); i += width) {
    const double x = cut.of(Numbers(&elements[i], &elements[i] + width));
    if (!std::isfinite(x) || x == 0 || std::abs(x) < cut.least || std::abs(x) > cut.most) continue;
    Span& span = drawn.spans[std::signbit(x)];
    span.least = std::min(span.least, bits(std::abs(x)));
    span.most = std::max(span.most, bits(std::abs(x)));
    ++drawn.per_binade[std::signbit(x)][Drawn::binade(std::abs(x))];
  }
  for (Span& span : drawn.spans) span = reaching_a_near_power_of_two(span);
  return drawn;
}

std::array<Span, 2> spans_of(const Function& f, const Region& region, const SweepCut& cut) {
  return drawn_of(f, region, cut).spans;
}

SweepCut cut_of_number(int k) {
  return {[k](const Numbers& element) { return element[k]; },
          [k](Numbers& element, double x) { element[k] = x; }};
}

Span joined(Span a, Span b) { return {std::min(a.least, b.least), std::max(a.most, b.most)}; }

bool overlap(Span span, Piece piece) {
  return span.least <= piece.last && piece.first <= span.most;
}

std::array<Span, 2> spans_of(const AccuracyRow& row) {
  std::array<Span, 2> spans;
  for (const Region& region : row.regions) {
    const std::array<Span, 2> more = spans_of(row.function, region, cut_of_number(0));
    for (const u64 sign : {0, 1}) spans[sign] = joined(spans[sign], more[sign]);
  }
  return spans;
}

// Where the rows of a function overlap, an element belongs to the row whose region draws it most
// densely, as the region of subnormal results of a function that is also drawn from everywhere, or
// the region of small exponents beside that of moderate ones. A region holds an element when each
// of its numbers lies within what the region draws of that number; its density there is, for each
// number, the share of its draws in the number's binade over the encodings of that binade that it
// spans, and the product of those. Widths of spans alone cannot tell linear(-1, 1) from
// linear(-10, 10), which reach down about as many binades. Only the owner's bound judges the
// element.
class Owners {
 public:
  explicit Owners(const std::vector<AccuracyRow>& rows) : rows_(rows) {
    for (size_t row = 0; row < rows.size(); ++row) {
      const Function& f = rows[row].function;
      for (const Region& region : rows[row].regions) {
        Owned& owned = regions_.emplace_back(std::vector<Drawn>{}, row);
        for (int k = 0; k < f.argument_numbers(); ++k) {
          owned.numbers.push_back(drawn_of(f, region, cut_of_number(k)));
        }
      }
    }
  }

  // Whether row `row` judges the element: it owns the element, or no region holds it, and it does
  // not leave the element to others.
  bool judged_by(size_t row, const double* element) const {
    if (leaves_to_others(rows_[row], element)) return false;
    const Owned* owner = nullptr;
    double densest = 0;
    for (const Owned& region : regions_) {
      const std::optional<double> density = log_density(region, element);
      if (!density) continue;
      if (!owner || *density > densest) owner = &region, densest = *density;
    }
    return !owner || owner->row == row;
  }

  // Whether row `row` owns the element: some region holds it, and the row's draws it most densely.
  bool owned_by(size_t row, const double* element) const {
    return held(element) && judged_by(row, element);
  }

 private:
  struct Owned {
    std::vector<Drawn> numbers;  // what the region draws of each number
    size_t row;
  };

  // The logarithm of how densely the region draws about the element, or nothing where it does not
  // hold the element. A binade that the span reaches but no draw fell in counts half a draw.
  bool held(const double* element) const {
    return std::ranges::any_of(regions_,
                               [&](const Owned& r) { return log_density(r, element).has_value(); });
  }

  static std::optional<double> log_density(const Owned& region, const double* element) {
    double sum = 0;
    for (size_t k = 0; k < region.numbers.size(); ++k) {
      const int side = std::signbit(element[k]);
      const double magnitude = std::abs(element[k]);
      const Span span = region.numbers[k].spans[side];
      if (!span.holds(bits(magnitude))) return std::nullopt;
      const int binade = Drawn::binade(magnitude);
      const double low = std::ldexp(1.0, std::ilogb(magnitude));
      const u64 first = std::max(span.least, bits(low));
      const u64 last = std::min(span.most, bits(2 * low) - 1);
      const int draws = region.numbers[k].per_binade[side][binade];
      sum += std::log(draws ? draws : 0.5) - std::log(double(last - first + 1));
    }
    return sum;
  }

  const std::vector<AccuracyRow>& rows_;
  std::vector<Owned> regions_;
};

// Keeps the elements that row `row` judges, and counts them in the pieces that drew them: `drawn`
// elements each, the first piece's count at `judged`.
void keep_judged(const Owners& owners, size_t row, int width, int drawn, Numbers& arguments,
                 size_t* judged) {
  size_t kept = 0;
  for (size_t i = 0, element = 0; i < arguments.size(); i += width, ++element) {
    if (!owners.judged_by(row, &arguments[i])) continue;
    ++judged[element / drawn];
    std::copy(&arguments[i], &arguments[i] + width, &arguments[kept]);
    kept += width;
  }
  arguments.resize(kept);
}

// Pieces of [start, end) by equal steps of the encoding.
void cut(Span span, u64 start, u64 end, int parts, std::vector<Piece>& pieces) {
  for (int p = 0; p < parts; ++p) {
    const u64 first = std::max(span.least, start + (end - start) * p / parts);
    const u64 last = std::min(span.most, start + (end - start) * (p + 1) / parts - 1);
    if (first <= last) pieces.push_back({first, last});
  }
}

// Pieces of [start, end), one for each row of nodes `spacing` apart up to `last`, each row
// holding the arguments nearest its node, and one for the rest, beyond the last node's row.
void cut_at_rows(Span span, double start, double end, double spacing, double last,
                 std::vector<Piece>& pieces) {
  const double beyond = std::min(end, (std::floor(last / spacing) + 0.5) * spacing);
  double from = start;
  for (double row = std::floor(start / spacing); from < beyond; ++row) {
    const double to = std::min(beyond, (row + 0.5) * spacing);
    if (to > from) cut(span, bits(from), bits(to), 1, pieces);
    from = std::max(from, to);
  }
  if (from < end) cut(span, bits(from), bits(end), 1, pieces);
}

// The binades of a span, cut into parts (sixteenths) where tables may cut them: between 2^-64 and
// 2^64, or everywhere in a short span, and at the rows of nodes where a binade holds more of them
// than parts. Where the span ends near below a power of two P, as the domains of the inverse error
// functions and the arcsine do, it is taken to reach P, and the binade below P is cut by binades of
// the distance to P instead.
std::vector<Piece> pieces_of(Span span, int parts_of_a_binade, double spacing = 0,
                             double last = 0) {
  std::vector<Piece> pieces;
  if (span.least > span.most) return pieces;
  span = reaching_a_near_power_of_two(span);
  int lowest = std::ilogb(from_bits(span.least)), highest = std::ilogb(from_bits(span.most));
  const bool short_span = highest - lowest < kMostBinadesInParts;
  const double end = std::ldexp(1.0, highest + 1);
  if (highest < DBL_MAX_EXP - 1 && span.most == bits(end) - 1) {
    for (int e = highest - 1; e >= highest - DBL_MANT_DIG; --e) {
      // The arguments end - d for d in [2^e, 2^(e+1)), which run downward.
      const u64 start = bits(end - std::ldexp(2.0, e)), stop = bits(end - std::ldexp(1.0, e)) + 1;
      cut(span, start, stop, parts_of_a_binade, pieces);
    }
    --highest;
  }
  for (int e = lowest; e <= highest; ++e) {
    const double binade = std::ldexp(1.0, e);
    const bool in_rows =
        spacing > 0 && binade / spacing > parts_of_a_binade && binade <= last + spacing / 2;
    const bool in_parts = short_span || std::abs(e) <= kMostBinadesInParts;
    if (in_rows) {
      cut_at_rows(span, binade, 2 * binade, spacing, last, pieces);
    } else {
      cut(span, bits(binade), bits(2 * binade), in_parts ? parts_of_a_binade : 1, pieces);
    }
  }
  return pieces;
}

// The pieces between consecutive edges, as far as the span reaches.
std::vector<Piece> pieces_between(Span span, const std::vector<double>& edges) {
  std::vector<Piece> pieces;
  for (size_t i = 0; i + 1 < edges.size(); ++i)
    cut(span, bits(edges[i]), bits(edges[i + 1]), 1, pieces);
  return pieces;
}

// The ends of the piece, its middle, and random arguments: a quarter of them beside each end, at
// distances from it even in their exponent, up to the piece's width, as errors often gather beside
// the edges of a table's rows, and the rest anywhere. More drawn from a piece leave out the ends,
// which it took already. A piece of a float's number is drawn along the floats.
void draw_from(Piece piece, u64 sign, int count, Random& random, Numbers& arguments, bool with_ends,
               bool along_floats) {
  const Piece own = along_floats ? floats_of(piece) : piece;
  const u64 width = own.last - own.first;
  const auto take = [&](u64 offset) {
    const u64 magnitude = own.first + std::min(offset, width);
    const double x = along_floats ? float_from_bits(u32(magnitude)) : from_bits(magnitude);
    arguments.push_back(sign ? -x : x);
  };
  int first = 0;
  if (with_ends) {
    for (const u64 offset : {u64{0}, u64{1}, width / 2, width - 1, width}) take(offset);
    first = 5;
  }
  const int octaves = std::bit_width(width) + 1;
  for (int i = first; i < count; ++i) {
    if (i % 2) {
      take(random() % (width + 1));
    } else {
      const u64 distance = random() % ((u64{1} << random() % octaves) | 1);
      take(i % 4 ? distance : width - std::min(distance, width));
    }
  }
}

// ZEB_PIECE_SAMPLES=n in the environment takes n arguments in each piece, for a quicker look.
int requested_piece_samples() {
  const char* samples = std::getenv("ZEB_PIECE_SAMPLES");
  return samples ? std::atoi(samples) : kPieceSamples;
}

int parts_of_a_binade(const AccuracyRow& row) { return row.sweep_sixteenths ? kPartsOfABinade : 1; }

// A piece of a quantity of the elements, and the regions that draw the rest of them: those whose
// own draws of that quantity reach into the piece, or all if none does. A scalar exponent keeps one
// value for a run of elements, as its callers use it.
struct CutPiece {
  SweepCut cut;
  Piece piece;
  u64 sign;
  std::vector<const Region*> regions;
  int run = 1;
  int quantity = 0;           // the number cut, or past the numbers, which of the row's own cuts
  int scanned_for = -1;       // beside a switch that the row scans, for this accuracy
  int scanned_positive = -1;  // the number that the scan keeps positive
};

// Whether a piece gives a number of a float function, which it draws along the floats. A piece of
// a quantity is drawn along the doubles, as the quantity of floats may lie beyond their range, and
// gives the element's numbers that the element then rounds to floats.
bool along_floats(const Function& f, const CutPiece& piece) {
  return f.is_float && piece.quantity < f.argument_numbers();
}

// The pieces of each number in turn, then those of the row's own quantities.
std::vector<CutPiece> cut_pieces(const AccuracyRow& row) {
  const Function& f = row.function;
  // Each quantity with its run, the parts of its binades and the regions that draw its elements.
  // The row's own are cut where tables do.
  std::vector<std::tuple<SweepCut, int, int, const std::vector<Region>*>> cuts;
  for (int k = 0; k < f.argument_numbers(); ++k) {
    const bool is_scalar = f.second_argument_is_scalar && k >= f.argument_parts;
    cuts.push_back(
        {cut_of_number(k), is_scalar ? kScalarRun : 1, parts_of_a_binade(row), &row.regions});
  }
  for (const SweepCut& cut : row.sweep_cuts)
    cuts.push_back({cut, 1, kPartsOfABinade, cut.regions.empty() ? &row.regions : &cut.regions});

  std::vector<CutPiece> all;
  for (int quantity = 0; quantity < std::ssize(cuts); ++quantity) {
    const auto& [cut, run, parts, regions] = cuts[quantity];
    std::vector<std::array<Span, 2>> by_region;
    std::array<Span, 2> spans;
    for (const Region& region : *regions) {
      by_region.push_back(spans_of(f, region, cut));
      for (const u64 sign : {0, 1}) spans[sign] = joined(spans[sign], by_region.back()[sign]);
    }
    const std::vector<double> edges = cut.edges ? cut.edges() : std::vector<double>{};
    for (const u64 sign : {0, 1}) {
      for (const Piece piece :
           edges.empty() ? pieces_of(spans[sign], parts) : pieces_between(spans[sign], edges)) {
        if (!encodings_in(piece, f.is_float && quantity < f.argument_numbers())) continue;
        CutPiece& next =
            all.emplace_back(cut, piece, sign << 63, std::vector<const Region*>{}, run, quantity);
        for (size_t r = 0; r < by_region.size(); ++r) {
          if (overlap(by_region[r][sign], piece)) next.regions.push_back(&(*regions)[r]);
        }
        if (next.regions.empty()) {
          for (const Region& region : *regions) next.regions.push_back(&region);
        }
      }
    }
  }
  return all;
}

// A number alone is cut into binades, and at the nodes of its row's table; with quantities of its
// own, it is cut as the numbers of several are.
std::vector<CutPiece> pieces_of(const AccuracyRow& row) {
  if (row.function.argument_numbers() > 1 || !row.sweep_cuts.empty()) return cut_pieces(row);
  std::vector<CutPiece> pieces;
  const std::array<Span, 2> spans = spans_of(row);
  for (const u64 sign : {0, 1}) {
    for (const Piece piece : pieces_of(spans[sign], parts_of_a_binade(row), row.sweep_nodes.spacing,
                                       row.sweep_nodes.last[sign])) {
      if (encodings_in(piece, row.function.is_float)) {
        pieces.push_back({cut_of_number(0), piece, sign << 63, {}});
      }
    }
  }
  return pieces;
}

// Elements whose piece's quantity comes from the piece, and the rest from its regions; a piece of a
// number alone, which has no regions, gives the number itself. The numbers of a float function are
// floats, as the quantity gave them rounded.
void draw_elements(const Function& f, const CutPiece& piece, int count, Random& random,
                   Numbers& arguments, bool with_ends = true) {
  Numbers values;
  draw_from(piece.piece, piece.sign, count, random, values, with_ends, along_floats(f, piece));
  if (piece.regions.empty()) {
    arguments.insert(arguments.end(), values.begin(), values.end());
    return;
  }
  const int width = f.argument_numbers(), run = f.second_argument_is_scalar ? kScalarRun : 1;
  Numbers element(width), lead(width);
  for (int i = 0; i < count; ++i) {
    // The elements of a run share their region, as their exponent came from it, and the exponent
    // as the region drew it, before the cut gave the lead one: a cut that makes each element's
    // exponent from the drawn one so makes it from the draw, not from the lead's.
    const Region& region = *piece.regions[i / run % piece.regions.size()];
    draw_one(f, region, random, element);
    if (i % run) {
      std::copy(lead.begin() + f.argument_parts, lead.end(), element.begin() + f.argument_parts);
    } else {
      lead = element;
    }
    piece.cut.give(element, values[i / piece.run]);
    if (f.is_float) {
      for (double& x : element) x = std::isnan(x) ? x : static_cast<float>(x);
    }
    arguments.insert(arguments.end(), element.begin(), element.end());
  }
}

// What a piece cuts, in words: a number of the element, or a quantity that the row cuts, counted
// from 1 in the order the row lists its cuts.
std::string quantity_in_words(const Function& f, int quantity) {
  if (quantity >= f.argument_numbers())
    return "its own cut " + std::to_string(quantity - f.argument_numbers() + 1);
  const std::string argument =
      f.arguments == 1
          ? "the argument"
          : (quantity / f.argument_parts ? "the second argument" : "the first argument");
  if (f.argument_parts == 1) return argument;
  return (quantity % 2 ? "the imaginary part of " : "the real part of ") + argument;
}

// The judged arguments of each piece of a function's rows, held against the count that a piece
// should reach: their least, and the pieces short of it. Some pieces could not reach it: those with
// fewer encodings of what they cut than that count, and pieces of a number that a narrower row owns
// wholly, which that row cuts into pieces of its own.
class PieceTally {
 public:
  PieceTally(const Function& function, size_t rows, int wanted)
      : function_(function), rows_(rows), wanted_(wanted) {}

  // How many more arguments a piece that judged `judged` should judge. One that judged none lies
  // wholly in a narrower row, or is counted short as it is.
  size_t wanting(const CutPiece& piece, size_t judged) const {
    if (!judged || holds_too_few(piece) || judged >= size_t(wanted_)) return 0;
    return wanted_ - judged;
  }

  void add(size_t row, const CutPiece& piece, size_t judged) {
    const Counted counted{row, piece.quantity, piece.piece, piece.sign, judged};
    if (holds_too_few(piece)) {
      ++too_small_;
    } else if (!judged && piece.quantity < function_.argument_numbers()) {
      left_.push_back(counted);
    } else {
      if (least_ && judged == least_->judged) ++as_few_;
      if (!least_ || judged < least_->judged) least_ = counted, as_few_ = 1;
      if (judged < size_t(wanted_)) short_.push_back(counted);
      ++pieces_;
    }
  }

  bool empty() const { return !pieces_ && !too_small_ && left_.empty(); }
  bool falls_short() const { return !short_.empty(); }

  // Says how many judged arguments the least piece held, and where, and how many fell short.
  std::string summary() const {
    std::string text = function_.name + ": the least piece judged ";
    if (least_) {
      text += std::to_string(least_->judged) + " arguments, " + cut_of(*least_) + " from " +
              ends(*least_, *least_, " to ");
      if (as_few_ > 1) text += " (and " + std::to_string(as_few_ - 1) + " more as few)";
    } else {
      text += "nothing, as none could hold " + std::to_string(wanted_);
    }
    return text + "; " + std::to_string(short_.size()) + " of " + std::to_string(pieces_) +
           " pieces judged fewer than " + std::to_string(wanted_) + "; " +
           std::to_string(too_small_) + " more hold fewer than that in all, and " +
           std::to_string(left_.size()) + " lie wholly in a narrower row\n";
  }

  // The pieces that fell short, and those left to a narrower row.
  std::string shortfall() const { return runs(short_, true); }
  std::string left() const { return runs(left_, false); }

 private:
  struct Counted {
    size_t row;
    int quantity;
    Piece piece;
    u64 sign;
    size_t judged;
  };

  // The pieces of each row and quantity on one side of zero, on a line: how many, between which
  // ends, their counts, and where the fewest lies.
  std::string runs(const std::vector<Counted>& pieces, bool judged) const {
    std::string text;
    for (size_t first = 0, last; first < pieces.size(); first = last + 1) {
      size_t fewest = first, most = first;
      for (last = first; last + 1 < pieces.size() && same_cut(pieces[last], pieces[last + 1]);) {
        ++last;
        if (pieces[last].judged < pieces[fewest].judged) fewest = last;
        if (pieces[last].judged > pieces[most].judged) most = last;
      }
      text += function_.name + ": " + cut_of(pieces[first]) + ": ";
      if (last > first) {
        text += std::to_string(last - first + 1) + " pieces between " +
                ends(pieces[first], pieces[last], " and ");
      } else {
        text += "1 piece from " + ends(pieces[first], pieces[first], " to ");
      }
      if (!judged) {
        text += " lie wholly in a narrower row\n";
        continue;
      }
      text += " judged " + std::to_string(pieces[fewest].judged);
      if (most != fewest) text += " to " + std::to_string(pieces[most].judged);
      if (last > first) text += ", the fewest from " + ends(pieces[fewest], pieces[fewest], " to ");
      text += "\n";
    }
    return text;
  }

  bool holds_too_few(const CutPiece& piece) const {
    return encodings_in(piece.piece, along_floats(function_, piece)) < u64(wanted_);
  }

  static bool same_cut(const Counted& a, const Counted& b) {
    return a.row == b.row && a.quantity == b.quantity && a.sign == b.sign;
  }

  // The first argument of one piece and the last of another, as the quantity cut gives them.
  static std::string ends(const Counted& first, const Counted& last, const char* between) {
    char text[96];
    std::snprintf(text, sizeof text, "%.17g%s%.17g", from_bits(first.sign | first.piece.first),
                  between, from_bits(last.sign | last.piece.last));
    return text;
  }

  std::string cut_of(const Counted& counted) const {
    return "row " + std::to_string(counted.row + 1) + " of " + std::to_string(rows_) + ", " +
           quantity_in_words(function_, counted.quantity);
  }

  const Function& function_;
  size_t rows_;
  int wanted_;
  std::optional<Counted> least_;
  std::vector<Counted> short_, left_;
  size_t pieces_ = 0, too_small_ = 0, as_few_ = 0;
};

// A piece that lost some of its elements to a narrower row draws more to make up for them, up to
// this many times its count in all.
constexpr int kMostDraws = 64;

// Draws more elements of the piece until row `index` judges `wanted` of them, as far as the most
// draws allow, and adds those it judges to `arguments`. It draws each time as many as the share
// kept so far suggests, and a few more. Returns how many it added.
size_t top_up(const AccuracyRow& row, const Owners& owners, size_t index, const CutPiece& piece,
              int drawn, size_t judged, size_t wanted, Random& random, Numbers& arguments) {
  const int width = row.function.argument_numbers();
  const size_t most = size_t{kMostDraws} * drawn;
  size_t added = 0;
  Numbers more;
  for (size_t draws = drawn; added < wanted && draws < most;) {
    const int count = int(std::min(most - draws, (wanted - added) * draws / (judged + added) + 64));
    more.clear();
    draw_elements(row.function, piece, count, random, more, false);
    size_t kept = 0;
    keep_judged(owners, index, width, count, more, &kept);
    arguments.insert(arguments.end(), more.begin(), more.end());
    added += kept;
    draws += count;
  }
  return added;
}

// ---- The climb ----
//
// The worst element of a piece is seldom the worst near it: an error is a smooth envelope, the
// arithmetic's, times roundings that vary from one encoding to the next. From the worst elements of
// the pieces, for each accuracy, and for its strided form apart where that errs otherwise, the
// sweep climbs: each round tries the neighbouring encodings of each number, and random steps of
// every number by up to a reach, even in their exponent, that halves after each round that finds
// nothing worse, and moves to the worst element that it finds, until a round with a reach of one
// encoding finds nothing worse. Only elements that the row owns are tried, so that a climb stays
// within the regions of the tests. The climbs of a row try as many elements as a share of its
// draws: once a form has climbed from each of its summits, and from the starts that the row names
// for its accuracy, such as the worst elements of a function that shares its paths, it climbs again
// from its worst, whose neighbourhood holds more of the rare elements where the largest roundings
// meet. Where the row scans a switch of a quantity that it cuts for the form's accuracy, each round
// also takes as many random steps of one number that keep that quantity as it was: where the
// kernel's roundings rest on the quantity alone, as on a quotient, the steps beside it keep them
// and meet every rounding of the quantity itself.

constexpr int kClimbs = 32;         // the pieces of each form that a row climbs from
constexpr int kRandomSteps = 1024;  // candidates of a round beyond the neighbours
// The first reach, as a power of two of encodings: a binade.
int first_reach(const Function& f) { return f.is_float ? FLT_MANT_DIG - 1 : DBL_MANT_DIG - 1; }
constexpr int kMostRounds = 200;
constexpr int kClimbShare = 8;  // the climbs of a row try an eighth as many as it drew
// A piece's worst is a summit where it reaches this share of the row's worst so far.
constexpr double kSummitShare = 0.9;
// Before the climb, the pieces of the worst summits of each form draw again, from a stream of
// their own: a 32nd as many as the row drew in all, between them, and at least four times a
// piece's count each. A worst often lies in a wide stretch beside a table's edge, where only rare
// elements meet the largest roundings, and many draws there find more than a climb would.
constexpr int kRedrawnPieces = 8, kRedrawShare = 32, kLeastRedraws = 40'000;

// A number moved by `steps` encodings along the doubles, or the floats, through zero to the other
// side, and no farther than the largest finite ones. Infinities and NaNs stay.
double moved(double x, i64 steps, bool along_floats) {
  if (!std::isfinite(x)) return x;
  const i64 most = along_floats ? std::bit_cast<u32>(FLT_MAX) : i64(bits(DBL_MAX));
  const double size = std::abs(x);
  const i64 magnitude = along_floats ? std::bit_cast<u32>(float(size)) : i64(bits(size));
  const i64 place = std::clamp((std::signbit(x) ? -magnitude : magnitude) + steps, -most, most);
  const u64 encoding = u64(std::abs(place));
  const double moved = along_floats ? float_from_bits(u32(encoding)) : from_bits(encoding);
  return place < 0 ? -moved : moved;
}

// The largest error of an accuracy over its plain and strided forms.
double slot_error(const Errors& errors, int slot) {
  return std::max(errors[slot].error, errors[slot + kSlots].error);
}

// No elements, and a share of the errors found so far. Measured from there, a batch of elements
// keeps only its errors above that share, and the judge takes exactly only those elements that its
// rough look puts there: it need not judge exactly each element that comes to the worst of a fresh
// batch, which costs much where errors crowd below their largest.
Errors below(const Errors& errors, double share) {
  Errors lower;
  for (size_t form = 0; form < errors.size(); ++form)
    lower[form].error = share * errors[form].error;
  return lower;
}

void add_errors(const Errors& more, Errors& errors) {
  for (size_t form = 0; form < errors.size(); ++form) {
    if (more[form].error > errors[form].error) errors[form] = more[form];
  }
}

// The worst elements of the pieces, for each form, the most kClimbs of them, each once, with the
// pieces that drew them.
class Summits {
 public:
  void add(const Errors& errors, size_t piece) {
    for (size_t form = 0; form < errors.size(); ++form) {
      const Worst& worst = errors[form];
      if (worst.arguments.empty()) continue;
      std::vector<Summit>& kept = kept_[form];
      if (std::ssize(kept) == kClimbs && !(worst.error > kept.back().worst.error)) continue;
      if (std::ranges::any_of(
              kept, [&](const Summit& s) { return s.worst.arguments == worst.arguments; }))
        continue;
      if (std::ssize(kept) == kClimbs) kept.pop_back();
      const auto lower = [&](const Summit& s) { return s.worst.error < worst.error; };
      kept.insert(std::ranges::find_if(kept, lower), {worst, piece});
    }
  }

  std::vector<Worst> of(size_t form) const {
    std::vector<Worst> worst;
    for (const Summit& summit : kept_[form]) worst.push_back(summit.worst);
    return worst;
  }

  // The pieces of the worst summits of any form, the most `count` of each, each once.
  std::vector<size_t> worst_pieces(int count) const {
    std::vector<size_t> pieces;
    for (const std::vector<Summit>& kept : kept_) {
      int taken = 0;
      for (const Summit& summit : kept) {
        if (taken == count) break;
        if (std::ranges::find(pieces, summit.piece) != pieces.end()) continue;
        pieces.push_back(summit.piece);
        ++taken;
      }
    }
    return pieces;
  }

 private:
  struct Summit {
    Worst worst;
    size_t piece;
  };

  std::array<std::vector<Summit>, std::tuple_size_v<Errors>> kept_;
};

// The cut of a switch that the row scans for this accuracy, if it scans one of its own cuts.
const SweepCut* scanned_cut(const AccuracyRow& row, int slot) {
  const int width = row.function.argument_numbers();
  for (const PathSwitch& at : row.path_switches) {
    if (at.scanned_for == slot && at.of >= width) return &row.sweep_cuts[at.of - width];
  }
  return nullptr;
}

// Climbs from an element for one form, adding every error it meets to `errors`. Each form keeps its
// own worst, with the element and the results that gave it: a strided kernel that computes by a
// method of its own has errors of another size than the plain one's, and the climb of one form
// must neither follow nor take the figures of the other.
void climb(const AccuracyRow& row, const Owners& owners, size_t index, size_t form, Numbers element,
           Random& random, Errors& errors, size_t& budget, Rounding rounding = kToNearest) {
  const int width = row.function.argument_numbers();
  Errors here;
  measure(row, element, here, false, rounding);
  // The start's own errors count, even where no budget is left to climb from it.
  add_errors(here, errors);
  Worst worst = here[form];
  int reach = first_reach(row.function);
  const SweepCut* kept = scanned_cut(row, int(form) % kSlots);
  Numbers candidates, candidate(width);
  for (int round = 0; round < kMostRounds; ++round) {
    candidates.clear();
    const auto offer = [&] {
      if (candidate != element && owners.owned_by(index, candidate.data()))
        candidates.insert(candidates.end(), candidate.begin(), candidate.end());
    };
    for (int k = 0; k < width; ++k) {
      for (const i64 step : {-1, 1}) {
        candidate = element;
        candidate[k] = moved(candidate[k], step, row.function.is_float);
        offer();
      }
    }
    const auto step = [&](int k) {
      const i64 span = i64{1} << (random() % (reach + 1));
      const i64 steps = i64(random() % u64(span)) + 1;
      candidate[k] = moved(candidate[k], random() & 1 ? steps : -steps, row.function.is_float);
    };
    for (int i = 0; i < kRandomSteps; ++i) {
      candidate = element;
      // Each number moves with even odds, and one always does.
      const u64 moving = random() % ((u64{1} << width) - 1) + 1;
      for (int k = 0; k < width; ++k) {
        if (moving >> k & 1) step(k);
      }
      offer();
    }
    for (int i = 0; kept && i < kRandomSteps; ++i) {
      candidate = element;
      step(int(random() % width));
      kept->give(candidate, kept->of(element));
      if (row.function.is_float) {
        for (double& x : candidate) x = std::isnan(x) ? x : static_cast<float>(x);
      }
      offer();
    }
    if (candidates.empty() || budget < candidates.size() / width) break;
    budget -= candidates.size() / width;
    // Only a candidate worse than the climb's own worst takes its form's place.
    Errors found = errors;
    found[form] = worst;
    measure(row, candidates, found, false, rounding);
    add_errors(found, errors);
    if (found[form].error > worst.error) {
      worst = found[form];
      element = worst.arguments;
    } else if (reach == 0) {
      break;
    } else {
      --reach;
    }
  }
}

// The forms that climb: the plain one of each accuracy, and the strided one where its worst differs
// from the plain one's, as where the strided kernel computes by a method of its own. Elsewhere the
// two give the same results, and one climb serves both.
std::vector<size_t> climbing_forms(const Errors& errors, int slot) {
  if (errors[slot].error == errors[slot + kSlots].error) return {size_t(slot)};
  return {size_t(slot), size_t(slot + kSlots)};
}

// Climbs from the summits of every form that climbs, and from the row's own starts, and shows on
// the standard error the worst of each, where it lies, and what the row had found before the
// climbs.
void climb_from(const AccuracyRow& row, const Owners& owners, size_t index, const Summits& summits,
                size_t budget, Errors& errors) {
  Random random(4);
  const Errors before = errors;
  // Each accuracy has a third of the budget, shared by its forms that climb. A form climbs from its
  // summits, the worst first, and then again from the worst found so far, with fresh steps, until
  // its budget is spent.
  std::vector<size_t> forms;
  for (int slot = 0; slot < kSlots; ++slot) {
    const std::vector<size_t> climbing = climbing_forms(before, slot);
    for (const size_t form : climbing) {
      size_t left = budget / kSlots / climbing.size();
      for (const Worst& summit : summits.of(form))
        climb(row, owners, index, form, summit.arguments, random, errors, left);
      for (const ClimbStart& start : row.climbs_from) {
        if (start.slot == slot && owners.owned_by(index, start.element.data()))
          climb(row, owners, index, form, start.element, random, errors, left);
      }
      while (left > 0 && !errors[form].arguments.empty()) {
        const size_t was = left;
        climb(row, owners, index, form, errors[form].arguments, random, errors, left);
        if (left == was) break;
      }
    }
    forms.insert(forms.end(), climbing.begin(), climbing.end());
  }
  const char* name = row.function.name.c_str();
  for (const size_t form : forms) {
    std::fprintf(stderr, "%s:%s %.5g at (%s), %.5g before climbing\n", name,
                 kAllForms[form].text().c_str(), errors[form].error,
                 in_hexadecimal(errors[form].arguments).c_str(), before[form].error);
  }
}

// ---- The aims ----
//
// Two kinds of places draw more than a piece's share. Beside each magnitude at which a kernel
// changes path, the distances from it are cut into binades on both sides, from one encoding up to
// a quarter of it, and each is a piece of its own. And wherever the results enter another binade,
// where their ulp halves or doubles, the sweep judges elements on both sides: along lines of
// elements that differ only in one number, each a piece of that number with the element's other
// numbers drawn from the piece, it evaluates the function at a grid of the piece and bisects the
// encodings between neighbours of the grid whose results lie in other binades, or of other signs,
// until each place where they change is found, and draws beside those, at distances even in their
// exponent. A result's binade is its magnitude's; a complex one's, its modulus's.

// The pieces beside the switches of a row, where its regions draw the switch's quantity of that
// sign within a quarter of the switch. A number of a float function is cut along the floats, and a
// quantity along the doubles, up to the largest finite one.
std::vector<CutPiece> pieces_beside_switches(const AccuracyRow& row) {
  const Function& f = row.function;
  const int width = f.argument_numbers();
  std::vector<CutPiece> pieces;
  for (const PathSwitch& at : row.path_switches) {
    const bool of_number = at.of < width;
    const SweepCut cut = of_number ? cut_of_number(at.of) : row.sweep_cuts[at.of - width];
    // The pieces point to these regions, so they are the row's, not those of the copy of its cut.
    const std::vector<Region>& own =
        of_number ? row.regions : row.sweep_cuts[at.of - width].regions;
    const std::vector<Region>& drawing = own.empty() ? row.regions : own;
    std::vector<const Region*> regions;
    std::array<Span, 2> spans;
    for (const Region& region : drawing) {
      // A number alone is its element; a quantity gives its element's numbers.
      if (width > 1 || !of_number) regions.push_back(&region);
      const std::array<Span, 2> more = spans_of(f, region, cut);
      for (const u64 sign : {0, 1}) spans[sign] = joined(spans[sign], more[sign]);
    }
    const bool floats = f.is_float && of_number;
    const double magnitude = std::abs(at.at);  // on both sides of zero
    const auto encoding = [&](double x) {
      x = std::min(x, floats ? double(FLT_MAX) : DBL_MAX);
      return floats ? u64{std::bit_cast<u32>(float(x))} : bits(x);
    };
    const auto in_doubles = [&](u64 e) {
      return bits(floats ? float_from_bits(u32(e)) : from_bits(e));
    };
    const u64 switch_at = encoding(magnitude);
    const u64 above = encoding(magnitude * 1.25) - switch_at,
              below = switch_at - encoding(magnitude * 0.75);
    std::vector<Piece> beside;
    // A float function's switch that lies between two floats is drawn at the nearer one.
    if (at.with_itself) beside.push_back({in_doubles(switch_at), in_doubles(switch_at)});
    for (u64 d = 1; d <= above; d *= 2) {
      beside.push_back(
          {in_doubles(switch_at + d), in_doubles(switch_at + std::min(2 * d - 1, above))});
    }
    for (u64 d = 1; d <= below; d *= 2) {
      beside.push_back(
          {in_doubles(switch_at - std::min(2 * d - 1, below)), in_doubles(switch_at - d)});
    }
    const bool is_scalar = of_number && f.second_argument_is_scalar && at.of >= f.argument_parts;
    const Piece around = {bits(magnitude * 0.75), bits(std::min(magnitude * 1.25, DBL_MAX))};
    for (const u64 sign : {0, 1}) {
      if (!overlap(spans[sign], around)) continue;
      for (const Piece piece : beside)
        pieces.push_back({cut, piece, sign << 63, regions, is_scalar ? kScalarRun : 1, at.of,
                          at.scanned_for, at.scanned_positive});
    }
  }
  return pieces;
}

constexpr int kGridPoints = 64;     // of a line, before the bisection
constexpr int kMostEdges = 256;     // places on a line where the results' binades change
constexpr int kLinesOfSeveral = 4;  // lines of each piece of a function of several numbers
constexpr int kAimShare = 4;        // the places beside binades draw a quarter as many as the row
constexpr int kLeastBesideAnEdge = 32, kMostBesideAnEdge = 1 << 16;

// Elements that differ only in number k, which runs along the encodings of one sign's magnitudes
// (those of floats for a float function).
struct Line {
  Numbers element;
  int k;
  u64 sign;
  bool along_floats;

  double number_at(u64 encoding) const {
    const double x = along_floats ? float_from_bits(u32(encoding)) : from_bits(encoding);
    return sign ? -x : x;
  }

  void append_at(u64 encoding, Numbers& elements) const {
    elements.insert(elements.end(), element.begin(), element.end());
    elements[elements.size() - element.size() + k] = number_at(encoding);
  }
};

// The binade and sign of a number, NaNs apart.
u64 binade_code(double x) {
  if (std::isnan(x)) return 0;
  const int size = x == 0 ? -1100 : std::isinf(x) ? 1100 : std::ilogb(x);
  return u64(2 * (size + 1101) + std::signbit(x));
}

// The binades of the results of each element, one code for all of its results.
std::vector<u64> result_binades(const Function& f, const Numbers& elements) {
  const ScopedMode quiet(ARQ_ERRMODE_IGNORE);
  const Numbers results = evaluate(f, elements);
  std::vector<u64> codes;
  for (size_t i = 0; i < results.size(); i += f.result_numbers()) {
    u64 code = 0;
    for (int r = 0; r < f.result_numbers(); r += f.result_parts) {
      const double x = results[i + r];
      const double size = f.result_parts == 1 ? x : std::hypot(x, results[i + r + 1]);
      code = code << 13 | binade_code(size);
    }
    codes.push_back(code);
  }
  return codes;
}

// A line and the places on it where the results change binade, with the piece that holds it. The
// line may begin below the piece's own first encoding, `piece_first`, but draws only within it.
struct EdgesOfALine {
  Line line;
  u64 first, piece_first, last;
  size_t piece;
  std::vector<u64> edges = {};
};

// A line over the encodings `own` of its piece, which begins a step of its grid below them, so that
// it finds a place at the piece's first encoding too, as where the results of each binade of a
// square root begin at the first argument of a binade.
EdgesOfALine line_over(Line line, Piece own, size_t piece) {
  const u64 step = (own.last - own.first) / kGridPoints + 1;
  return {std::move(line), own.first - std::min(own.first, step), own.first, own.last, piece};
}

// The lines of every piece of a number.
std::vector<EdgesOfALine> lines_of(const AccuracyRow& row, const std::vector<CutPiece>& pieces,
                                   Random& random) {
  const Function& f = row.function;
  const int width = f.argument_numbers();
  std::vector<EdgesOfALine> lines;
  Numbers drawn;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const CutPiece& piece = pieces[i];
    if (piece.quantity >= width) continue;
    const bool floats = along_floats(f, piece);
    const Piece own = floats ? floats_of(piece.piece) : piece.piece;
    if (own.first > own.last) continue;
    drawn.clear();
    const int count = width > 1 ? kLinesOfSeveral : 1;
    draw_elements(f, piece, count, random, drawn, false);
    for (int l = 0; l < count; ++l) {
      const Line line{Numbers(&drawn[l * width], &drawn[(l + 1) * width]), piece.quantity,
                      piece.sign, floats};
      lines.push_back(line_over(line, own, i));
    }
  }
  return lines;
}

// Finds on each line the first encodings whose results lie in another binade than those of the
// encoding before, as far as the grid and its bisection find them, up to kMostEdges of them. Each
// round of the bisection evaluates the middles of the intervals of every line at once.
void find_binade_edges(const Function& f, std::vector<EdgesOfALine>& lines) {
  // An interval of a line whose ends' results lie in other binades, with the codes of its ends.
  struct Interval {
    size_t line;
    u64 low, high, low_code, high_code;
  };
  std::vector<Interval> open, next;
  Numbers elements;
  std::vector<std::pair<size_t, u64>> points;
  for (size_t l = 0; l < lines.size(); ++l) {
    const EdgesOfALine& line = lines[l];
    const u64 step = (line.last - line.first) / kGridPoints;
    for (int i = 0; i < kGridPoints; ++i) {
      if (step || !i) points.push_back({l, line.first + step * i});
    }
    points.push_back({l, line.last});
  }
  for (const auto& [l, at] : points) lines[l].line.append_at(at, elements);
  const std::vector<u64> codes = result_binades(f, elements);
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const auto [l, low] = points[i];
    const auto [next_line, high] = points[i + 1];
    if (next_line == l && high > low && codes[i] != codes[i + 1])
      open.push_back({l, low, high, codes[i], codes[i + 1]});
  }
  while (!open.empty()) {
    elements.clear();
    next.clear();
    for (const Interval& interval : open) {
      EdgesOfALine& line = lines[interval.line];
      if (interval.high - interval.low > 1) {
        line.line.append_at(interval.low + (interval.high - interval.low) / 2, elements);
      } else if (std::ssize(line.edges) < kMostEdges && interval.high >= line.piece_first) {
        line.edges.push_back(interval.high);
      }
    }
    const std::vector<u64> middles = result_binades(f, elements);
    // A line keeps no more intervals open than it may yet find edges, so that where its results
    // change binade from one encoding to the next the intervals do not double every round.
    std::vector<int> kept(lines.size());
    const auto keep = [&](const Interval& interval) {
      const size_t l = interval.line;
      if (std::ssize(lines[l].edges) + kept[l] < kMostEdges) next.push_back(interval), ++kept[l];
    };
    size_t m = 0;
    for (const Interval& interval : open) {
      if (interval.high - interval.low == 1) continue;
      const u64 middle = interval.low + (interval.high - interval.low) / 2, code = middles[m++];
      if (code != interval.low_code)
        keep({interval.line, interval.low, middle, interval.low_code, code});
      if (code != interval.high_code)
        keep({interval.line, middle, interval.high, code, interval.high_code});
    }
    std::swap(open, next);
  }
}

// Elements beside each place, `count` of them, half on either side, within the line's piece: all
// above a place at the piece's first encoding.
void draw_beside(const EdgesOfALine& line, u64 edge, int count, Random& random, Numbers& elements) {
  const int octaves = std::bit_width(line.last - line.first) + 1;
  for (int i = 0; i < count; ++i) {
    const u64 distance = random() % ((u64{1} << random() % octaves) | 1);
    const bool below = i % 2 == 0 && edge > line.piece_first;
    const u64 at = below ? edge - 1 - std::min(distance, edge - 1 - line.piece_first)
                         : std::min(edge + distance, line.last);
    line.line.append_at(at, elements);
  }
}

// Judges elements beside the places where the results change binade, on every line of the pieces:
// about `budget` in all, shared evenly among the places, from kLeastBesideAnEdge to
// kMostBesideAnEdge beside each of those judged, which are a random choice of them where there are
// too many.
template <class Judge>
void judge_beside_binade_edges(const AccuracyRow& row, const Owners& owners, size_t index,
                               const std::vector<CutPiece>& pieces, size_t budget,
                               const Judge& judge) {
  Random random(6);
  std::vector<EdgesOfALine> lines = lines_of(row, pieces, random);
  find_binade_edges(row.function, lines);
  size_t edges = 0;
  for (const EdgesOfALine& line : lines) edges += line.edges.size();
  if (!edges) return;
  const size_t beside_each =
      std::clamp<size_t>(budget / edges, kLeastBesideAnEdge, kMostBesideAnEdge);
  const double share = std::min(1.0, double(budget) / double(beside_each * edges));
  std::fprintf(
      stderr, "%s: %zu places where the results change binade, %zu arguments beside %.3g of them\n",
      row.function.name.c_str(), edges, beside_each, share);
  const int width = row.function.argument_numbers();
  Numbers arguments;
  for (const EdgesOfALine& line : lines) {
    for (const u64 edge : line.edges) {
      if (share < 1 && double(random() >> 11) * 0x1p-53 >= share) continue;
      draw_beside(line, edge, int(beside_each), random, arguments);
      size_t judged = 0;
      keep_judged(owners, index, width, int(beside_each), arguments, &judged);
      judge(arguments, line.piece);
    }
  }
}

// Beside a switch that a row scans, each piece first draws kFirstScan elements, and then the
// kScanFocus pieces with the largest errors draw kFocusedScan more each: a kernel's worst lies in
// few of the binades of distances from a switch.
constexpr size_t kFirstScan = size_t{1} << 16, kFocusedScan = size_t{1} << 26;
constexpr size_t kScanFocus = 8;

// The largest error of one accuracy's plain form at these arguments, added to `worst`, which costs
// a sixth of what measure() does: it leaves the other forms and the statuses to the climbs.
void add_plain_errors(const AccuracyRow& row, int slot, const Numbers& arguments, Errors& worst) {
  const ScopedMode quiet(ARQ_ERRMODE_IGNORE | ARQ_FLUSH_OFF);
  const Numbers results = evaluate(row.function, arguments, kAllForms[slot]);
  Errors found = worst;
  for (size_t form = 0; form < found.size(); ++form) {
    if (int(form) != slot) found[form].error = HUGE_VAL;
  }
  add_errors(row, arguments, FormResults(found.size(), results), found);
  worst[slot] = found[slot];
}

// Negates each element whose number k is negative, unless k is -1.
void keep_positive(int k, int width, Numbers& elements) {
  if (k < 0) return;
  for (size_t i = 0; i < elements.size(); i += width) {
    if (!std::signbit(elements[i + k])) continue;
    for (int j = 0; j < width; ++j) elements[i + j] = -elements[i + j];
  }
}

// Draws `count` elements of piece i, from `random`, and adds their errors in its accuracy, each
// batch's worst a summit. Returns the piece's worst.
double scan_piece(const AccuracyRow& row, const Owners& owners, size_t index,
                  const std::vector<CutPiece>& pieces, size_t i, size_t count, Random& random,
                  Errors& errors, Summits& summits) {
  const int slot = pieces[i].scanned_for;
  Numbers arguments;
  double worst = 0;
  for (size_t drawn = 0; drawn < count; drawn += kBatch) {
    draw_elements(row.function, pieces[i], kBatch, random, arguments, false);
    keep_positive(pieces[i].scanned_positive, row.function.argument_numbers(), arguments);
    size_t kept = 0;
    keep_judged(owners, index, row.function.argument_numbers(), kBatch, arguments, &kept);
    Errors found = below(errors, kSummitShare);
    found[slot].error = 0;
    add_plain_errors(row, slot, arguments, found);
    arguments.clear();
    worst = std::max(worst, found[slot].error);
    if (found[slot].error < kSummitShare * errors[slot].error) found[slot] = {};
    add_errors(found, errors);
    summits.add(found, i);
  }
  return worst;
}

// Scans the pieces beside the switches that the row scans, from a stream of their own: each
// draws kFirstScan elements, and the kScanFocus worst of each accuracy kFocusedScan more.
void scan_beside_switches(const AccuracyRow& row, const Owners& owners, size_t index,
                          const std::vector<CutPiece>& pieces, size_t first_aimed, Errors& errors,
                          Summits& summits) {
  Random random(8);
  const std::clock_t start = std::clock();
  std::vector<std::pair<double, size_t>> by_worst[kSlots];
  for (size_t i = first_aimed; i < pieces.size(); ++i) {
    const int slot = pieces[i].scanned_for;
    if (slot < 0) continue;
    const double worst =
        scan_piece(row, owners, index, pieces, i, kFirstScan, random, errors, summits);
    by_worst[slot].push_back({worst, i});
  }
  for (int slot = 0; slot < kSlots; ++slot) {
    auto& scanned = by_worst[slot];
    if (scanned.empty()) continue;
    std::ranges::sort(scanned, std::greater{});
    for (size_t k = 0; k < std::min(kScanFocus, scanned.size()); ++k) {
      scan_piece(row, owners, index, pieces, scanned[k].second, kFocusedScan, random, errors,
                 summits);
    }
    std::fprintf(stderr,
                 "%s:%s %zu pieces beside switches scanned, the worst %zu more, in %.0f "
                 "core-seconds\n",
                 row.function.name.c_str(), Form{slot}.text().c_str(), scanned.size(),
                 std::min(kScanFocus, scanned.size()),
                 double(std::clock() - start) / CLOCKS_PER_SEC);
  }
}

// ZEB_AIMS_ONLY=1 in the environment judges only the aims, and climbs, for a quicker look.
bool aims_only() {
  const char* only = std::getenv("ZEB_AIMS_ONLY");
  return only && *only && *only != '0';
}

// Judges every piece of the row at the elements that it owns, counts them in the tally, draws again
// in the worst pieces and climbs from the worst elements, and shows its progress on the standard
// error. `of_pieces` takes what the pieces found before that aimed search.
Errors dense_errors(const AccuracyRow& row, const Owners& owners, size_t index, PieceTally& tally,
                    Errors& of_pieces) {
  std::vector<CutPiece> pieces = pieces_of(row);
  const int per_piece = std::max<int>(requested_piece_samples(),
                                      kFunctionSamples / std::max<size_t>(pieces.size(), 1));
  const size_t first_aimed = pieces.size();
  for (CutPiece& piece : pieces_beside_switches(row)) pieces.push_back(std::move(piece));
  const size_t first_judged = aims_only() ? first_aimed : 0;
  const char* name = row.function.name.c_str();
  std::fprintf(stderr, "%s: %zu pieces of %d arguments, %zu beside switches\n", name, pieces.size(),
               per_piece, pieces.size() - first_aimed);

  Random random(2);
  Errors errors;
  Summits summits;
  // Each piece is judged alone, so that its worst is known as far as it may be a summit.
  const auto judge = [&](Numbers& arguments, size_t piece) {
    Errors found = below(errors, kSummitShare);
    measure(row, arguments, found);
    arguments.clear();
    add_errors(found, errors);
    summits.add(found, piece);
  };
  Numbers arguments;
  std::vector<size_t> judged(pieces.size());
  size_t shown = 0;
  for (size_t i = first_judged; i < pieces.size(); ++i) {
    draw_elements(row.function, pieces[i], per_piece, random, arguments);
    keep_judged(owners, index, row.function.argument_numbers(), per_piece, arguments, &judged[i]);
    judge(arguments, i);
    if ((i + 1) * 10 / pieces.size() > shown) {
      shown = (i + 1) * 10 / pieces.size();
      std::fprintf(stderr, "%s: %zu%% of the pieces\n", name, shown * 10);
    }
  }

  // The pieces that came short draw more from a stream of their own, so that every other piece
  // stays as it was.
  Random more(3);
  size_t topped_up = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const size_t wanting = tally.wanting(pieces[i], judged[i]);
    if (!wanting) continue;
    judged[i] +=
        top_up(row, owners, index, pieces[i], per_piece, judged[i], wanting, more, arguments);
    ++topped_up;
    judge(arguments, i);
  }
  if (topped_up) std::fprintf(stderr, "%s: %zu pieces drew more\n", name, topped_up);
  judge_beside_binade_edges(row, owners, index, pieces, first_aimed * per_piece / kAimShare, judge);
  of_pieces = errors;
  Random again(5);
  const std::vector<size_t> worst_pieces = summits.worst_pieces(kRedrawnPieces);
  const size_t redraws =
      std::max(size_t{kLeastRedraws},
               pieces.size() * per_piece / kRedrawShare / std::max<size_t>(worst_pieces.size(), 1));
  for (const size_t i : worst_pieces) {
    for (size_t drawn = 0; drawn < redraws; drawn += kBatch) {
      const int count = int(std::min<size_t>(kBatch, redraws - drawn));
      draw_elements(row.function, pieces[i], count, again, arguments, false);
      size_t kept = 0;
      keep_judged(owners, index, row.function.argument_numbers(), count, arguments, &kept);
      judge(arguments, i);
    }
  }
  scan_beside_switches(row, owners, index, pieces, first_aimed, errors, summits);
  climb_from(row, owners, index, summits, pieces.size() * per_piece / kClimbShare, errors);
  if (!aims_only()) {
    for (size_t i = 0; i < pieces.size(); ++i) tally.add(index, pieces[i], judged[i]);
  }
  return errors;
}

// A function of one float is tried on every float instead.
bool is_swept_densely(const Function& function) {
  return !function.is_float || function.argument_numbers() > 1;
}

// The first row, with the widest of all bounds.
AccuracyRow merged(const std::vector<AccuracyRow>& rows) {
  AccuracyRow whole = rows.front();
  const auto widest = [&](int slot, bool strided) {
    double bound = 0;
    for (const AccuracyRow& row : rows) bound = std::max(bound, bound_for(row, {slot, strided}));
    return bound;
  };
  whole.bounds = {widest(0, false), widest(1, false), widest(2, false)};
  whole.strided_bounds = {widest(0, true), widest(1, true), widest(2, true)};
  return whole;
}

// Flushing may cost a low part here and there, but never a result's leading digits.
void expect_sound_when_flushing(AccuracyRow row) {
  const double slack = row.function.is_float ? 0x1p8 : 0x1p20;
  const auto loosened = [&](Bounds b) {
    return Bounds{b.la + slack, b.ha + slack, 2 * b.ep + slack};
  };
  row.strided_bounds = loosened(row.strided_bounds.value_or(row.bounds));
  row.bounds = loosened(row.bounds);
  SCOPED_TRACE("in flush mode");
  expect_within_bounds(row, sample_errors(row, kFlushSamples, true));
}

// Where a row's arithmetic has a worst error known in closed form above what the search found, the
// function's figure is that bound, and the sweep says so.
void raise_to_worst_possible(const std::vector<AccuracyRow>& rows, Errors& largest) {
  for (const AccuracyRow& row : rows) {
    const Bounds& worst = row.worst_possible;
    const double bounds[kSlots] = {worst.la, worst.ha, worst.ep};
    for (int slot = 0; slot < kSlots; ++slot) {
      const double found = slot_error(largest, slot);
      if (!(bounds[slot] > found)) continue;
      std::printf("%s:%s at most %.4g by a row's arithmetic in closed form, above the %.4g found\n",
                  row.function.name.c_str(), Form{slot}.text().c_str(), bounds[slot], found);
      largest[slot].error = largest[slot + kSlots].error = bounds[slot];
    }
  }
}

}  // namespace

std::vector<double> binade_edges(const Function& f, const Numbers& element, int k, double from,
                                 double to) {
  const auto encoding = [&](double x) {
    return f.is_float ? u64{std::bit_cast<u32>(float(std::abs(x)))} : bits(std::abs(x));
  };
  const Line line{element, k, std::signbit(from) ? u64{1} << 63 : 0, f.is_float};
  std::vector<EdgesOfALine> lines = {line_over(line, {encoding(from), encoding(to)}, 0)};
  find_binade_edges(f, lines);
  std::vector<double> edges;
  std::ranges::sort(lines[0].edges);
  for (const u64 edge : lines[0].edges) edges.push_back(line.number_at(edge));
  return edges;
}

Numbers beside_switch(const AccuracyRow& row, size_t s, int per_piece) {
  AccuracyRow aimed = row;
  aimed.path_switches = {row.path_switches.at(s)};
  Random random(7);
  Numbers elements;
  for (const CutPiece& piece : pieces_beside_switches(aimed))
    draw_elements(row.function, piece, per_piece, random, elements);
  return elements;
}

std::string worst_line(const std::string& name, size_t form, double error, const Numbers& element,
                       double of_pieces) {
  std::string line = name + " worst" + kAllForms[form].text() + ' ' + shortest(error) + " at (" +
                     in_hexadecimal(element) + ')';
  if (error > of_pieces) line += ", raised by the aimed search from " + shortest(of_pieces);
  return line;
}

// Climbs under the caller's rounding from the row's own starts of each accuracy that it judges
// (no region holds a start with a part that is exactly zero, such as a real exponent), and from the
// worst element of each form that climbs, and again from the worst found, until the form has tried
// kRoundedClimbShare times as many elements as were drawn from a region: the worst that sampling
// finds lies, as to nearest, a little below the worst near it.
constexpr int kRoundedClimbShare = 8;

void climb_under(const AccuracyRow& row, const Owners& owners, size_t index, int samples,
                 Rounding rounding, Errors& errors) {
  Random random(4);
  for (int slot = 0; slot < kSlots; ++slot) {
    for (const size_t form : climbing_forms(errors, slot)) {
      size_t left = size_t(samples) * kRoundedClimbShare;
      for (const ClimbStart& start : row.climbs_from) {
        if (start.slot == slot && owners.judged_by(index, start.element.data()))
          climb(row, owners, index, form, start.element, random, errors, left, rounding);
      }
      while (left > 0 && !errors[form].arguments.empty()) {
        const size_t was = left;
        climb(row, owners, index, form, errors[form].arguments, random, errors, left, rounding);
        if (left == was) break;
      }
    }
  }
}

void print_rounded_errors(const std::vector<AccuracyRow>& rows, int samples) {
  const auto number = [](double error) {
    return std::isfinite(error) ? shortest(error) : std::string("\"inf\"");
  };
  std::vector<AccuracyRow> widened = rows;
  for (AccuracyRow& row : widened) {
    row.regions.insert(row.regions.end(), row.directed_rounding_regions.begin(),
                       row.directed_rounding_regions.end());
  }
  const Owners owners(widened);
  for (const Rounding rounding : kDirectedRoundings) {
    Errors largest;
    for (size_t index = 0; index < widened.size(); ++index) {
      const AccuracyRow& row = widened[index];
      Errors errors = sample_errors(row, samples, false, rounding);
      climb_under(row, owners, index, samples, rounding, errors);
      add_errors(errors, largest);
    }
    std::string forms;
    for (size_t form = 0; form < largest.size(); ++form) {
      forms += std::string(form ? ", " : "") + '"' + kAllForms[form].text().substr(1) +
               "\": {\"error\": " + number(largest[form].error) + ", \"at\": \"" +
               in_hexadecimal(largest[form].arguments) + "\"}";
    }
    std::printf("{\"function\": \"%s\", \"rounding\": \"%s\", \"samples\": %d, \"forms\": {%s}}\n",
                rows.front().function.name.c_str(), rounding.name, samples, forms.c_str());
    std::fflush(stdout);
  }
}

void print_errors_at(const std::vector<AccuracyRow>& rows, const std::vector<Numbers>& elements) {
  const Owners owners(rows);
  for (const Numbers& element : elements) {
    size_t judge = 0;
    while (judge + 1 < rows.size() && !owners.judged_by(judge, element.data())) ++judge;
    Errors errors;
    measure(rows[judge], element, errors);
    std::printf("%s at (%s)\n", rows.front().function.name.c_str(),
                in_hexadecimal(element).c_str());
    print_errors(rows.front().function, errors);
  }
}

void sweep(const RowsByName& all_rows, const std::string& name) {
  const std::vector<AccuracyRow>& rows = all_rows.at(name);
  const Owners owners(rows);
  const bool dense = requested_piece_samples() >= kPieceSamples && !aims_only();
  PieceTally tally(rows.front().function, rows.size(),
                   std::min(requested_piece_samples(), kPieceSamples));
  Errors largest, of_pieces;
  for (size_t i = 0; i < rows.size(); ++i) {
    const AccuracyRow& row = rows[i];
    Errors errors, row_pieces;
    if (is_swept_densely(row.function)) {
      errors = dense_errors(row, owners, i, tally, row_pieces);
    } else {
      errors = row_pieces = sample_errors(row, kSamples);
    }
    add_errors(row_pieces, of_pieces);
    if (rows.size() > 1)
      std::fprintf(stderr, "%s: a row gives LA %g, HA %g, EP %g\n", name.c_str(), errors[0].error,
                   errors[1].error, errors[2].error);
    expect_within_bounds(row, errors);
    if (row.sound_when_flushing) expect_sound_when_flushing(row);
    for (size_t i = 0; i < errors.size(); ++i) {
      if (errors[i].error > largest[i].error) largest[i] = errors[i];
    }
  }

  const Function& function = rows.front().function;
  const bool takes_one_float = function.is_float && function.argument_numbers() == 1;
  if (takes_one_float) {
    const Function& twin =
        all_rows.at((name[0] == 's' ? "d" : "z") + name.substr(1)).front().function;
    const AccuracyRow whole = merged(rows);
    measure(whole, hardest_floats(function, twin, requested_step()), largest);
    expect_within_bounds(whole, largest);
    of_pieces = largest;
  }
  // Where each form's largest error was found, before a bound in closed form may replace it: for
  // the kernels' comments and the worst arguments, which must hold a figure that the aimed search
  // raised above what the pieces found.
  for (size_t form = 0; form < largest.size(); ++form) {
    if (largest[form].arguments.empty()) continue;
    const std::string line =
        worst_line(name, form, largest[form].error, largest[form].arguments, of_pieces[form].error);
    std::printf("%s\n", line.c_str());
  }
  raise_to_worst_possible(rows, largest);
  const char* remark = "";
  if (takes_one_float && requested_step() == 1) remark = " every float";
  if (is_swept_densely(function) && dense) remark = " dense";
  print_errors(function, largest, remark);
  if (!tally.empty()) {
    std::printf("%s%s", tally.summary().c_str(), tally.left().c_str());
    // A quicker look only shows where its pieces fell short.
    if (dense && tally.falls_short()) {
      ADD_FAILURE() << "pieces that judged fewer arguments than they should:\n"
                    << tally.shortfall();
    } else {
      std::printf("%s", tally.shortfall().c_str());
    }
  }
  // The processor time of the whole process, which is this function's alone; `./dev sweep` starts
  // the costliest first by it.
  std::printf("%s took %.0f core-seconds\n", name.c_str(), double(std::clock()) / CLOCKS_PER_SEC);
}

}  // namespace zeb::test
