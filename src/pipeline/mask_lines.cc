// Line loops of byte minima and maxima for the ranks, 16- or 32-bit sums for the operator.
#include "pipeline/mask_lines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "pipeline/mask_operations.h"
#include "pipeline/sorting_network.h"

namespace kuv {
namespace {

using Byte = std::uint8_t;

Byte smaller(Byte a, Byte b) {
  return a < b ? a : b;
}

Byte larger(Byte a, Byte b) {
  return a < b ? b : a;
}

Byte medianOfThree(Byte a, Byte b, Byte c) {
  return larger(smaller(a, b), smaller(larger(a, b), c));
}

Byte smallestOfThree(Byte a, Byte b, Byte c) {
  return smaller(smaller(a, b), c);
}

Byte largestOfThree(Byte a, Byte b, Byte c) {
  return larger(larger(a, b), c);
}

// The median of nine from the three columns: sorted, the largest of their minima, the
// median of their medians and the smallest of their maxima hold the median between them.
// Built of minima and maxima only, so checking it on every input of 0s and 1s proves it.
Byte medianOfNine(const Byte* a, const Byte* c, const Byte* b) {
  return medianOfThree(
      largestOfThree(smallestOfThree(a[0], c[0], b[0]), smallestOfThree(a[1], c[1], b[1]),
                     smallestOfThree(a[2], c[2], b[2])),
      medianOfThree(medianOfThree(a[0], c[0], b[0]), medianOfThree(a[1], c[1], b[1]),
                    medianOfThree(a[2], c[2], b[2])),
      smallestOfThree(largestOfThree(a[0], c[0], b[0]), largestOfThree(a[1], c[1], b[1]),
                      largestOfThree(a[2], c[2], b[2])));
}

// The rank-th largest by the sorting network of selectRank.
template <int kRank>
Byte rankOfNine(const Byte* above, const Byte* current, const Byte* below) {
  Neighbourhood values{above[0],   above[1], above[2], current[0], current[1],
                       current[2], below[0], below[1], below[2]};
  sortNineDescending(values);
  return values[kRank - 1];
}

template <int kRank>
KUV_LINE_LOOP void rankLoop(const Byte* __restrict above, const Byte* __restrict current,
                            const Byte* __restrict below, Byte* __restrict out, std::size_t width) {
  for (std::size_t x = 0; x < width; ++x) {
    const Byte* a = above + x;
    const Byte* c = current + x;
    const Byte* b = below + x;
    if constexpr (kRank == 1) {
      out[x] = largestOfThree(largestOfThree(a[0], a[1], a[2]), largestOfThree(c[0], c[1], c[2]),
                              largestOfThree(b[0], b[1], b[2]));
    } else if constexpr (kRank == 9) {
      out[x] = smallestOfThree(smallestOfThree(a[0], a[1], a[2]), smallestOfThree(c[0], c[1], c[2]),
                               smallestOfThree(b[0], b[1], b[2]));
    } else if constexpr (kRank == 5) {
      out[x] = medianOfNine(a, c, b);
    } else {
      out[x] = rankOfNine<kRank>(a, c, b);
    }
  }
}

template <int kRank>
KUV_LINE_LOOP void rankPlanes(ValueWindow window, Byte* out, std::size_t width) {
  rankLoop<kRank>(window.above, window.current, window.below, out, width);
}

template <int... kRanks>
RankLine rankLineOf(int rank, VectorLevel level, std::integer_sequence<int, kRanks...>) {
  const RankLine lines[] = {LineCopies<rankPlanes<kRanks + 1>>::at(level)...};
  return lines[std::clamp(rank, 1, 9) - 1];
}

// Truncation toward zero: a negative sum is raised by divisor - 1 before the floor shift.
// Sum is int32, or int16 when every partial sum, and the quotient plus the bias, fit it.
template <typename Sum, bool kAbsolute>
KUV_LINE_LOOP void operatorLoop(const std::array<std::int16_t, 9> w, int shift, Sum bias,
                                const Byte* __restrict above, const Byte* __restrict current,
                                const Byte* __restrict below, Byte* __restrict out,
                                std::size_t width) {
  const auto roundUp = static_cast<Sum>((1 << shift) - 1);
  const int signShift = 8 * sizeof(Sum) - 1;
  for (std::size_t x = 0; x < width; ++x) {
    const Byte* a = above + x;
    const Byte* c = current + x;
    const Byte* b = below + x;
    const auto sum =
        static_cast<Sum>(Sum{w[0]} * std::int16_t{a[0]} + Sum{w[1]} * std::int16_t{a[1]} +
                         Sum{w[2]} * std::int16_t{a[2]} + Sum{w[3]} * std::int16_t{c[0]} +
                         Sum{w[4]} * std::int16_t{c[1]} + Sum{w[5]} * std::int16_t{c[2]} +
                         Sum{w[6]} * std::int16_t{b[0]} + Sum{w[7]} * std::int16_t{b[1]} +
                         Sum{w[8]} * std::int16_t{b[2]});
    auto q = static_cast<Sum>(((sum + ((sum >> signShift) & roundUp)) >> shift) + bias);
    if constexpr (kAbsolute) {
      q = static_cast<Sum>(q < 0 ? -q : q);
    }
    out[x] = static_cast<Byte>(std::clamp<Sum>(q, 0, 255));
  }
}

template <typename Sum, bool kAbsolute>
KUV_LINE_LOOP void operatorPlanes(const OperatorLines& op, ValueWindow window, Byte* out,
                                  std::size_t width) {
  operatorLoop<Sum, kAbsolute>(op.narrow.weights, op.narrow.shift, static_cast<Sum>(op.set.bias),
                               window.above, window.current, window.below, out, width);
}

// True when every partial sum of the nine fits 16 bits (positive weights, and the magnitudes
// of the negative ones, add up to at most 128), and so does the quotient plus the bias.
bool sumAndBiasFitSixteenBits(const CoefficientSet& set) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int16_t>::max();
  const std::int64_t largestSum = largestByteSum(set.weights);
  return largestSum <= kLargest && set.divisor <= (1 << 14) &&
         largestSum / set.divisor + std::abs(std::int64_t{set.bias}) <= kLargest;
}

template <typename Sum>
OperatorLines::Kernel operatorKernel(bool absoluteValue, VectorLevel level) {
  return absoluteValue ? LineCopies<operatorPlanes<Sum, true>>::at(level)
                       : LineCopies<operatorPlanes<Sum, false>>::at(level);
}

void operatorPixels(const OperatorLines& op, ValueWindow window, Byte* out, std::size_t width) {
  for (std::size_t x = 0; x < width; ++x) {
    const Byte* a = window.above + x;
    const Byte* c = window.current + x;
    const Byte* b = window.below + x;
    const Neighbourhood values{a[0], a[1], a[2], c[0], c[1], c[2], b[0], b[1], b[2]};
    out[x] = applyOperator(values, op.set, op.absoluteValue);
  }
}

// Each value depends on the one before it: v(x) = floor((a(x) + v(x-1)) / 4), a(x) the sum
// of the other three terms. Nested floors merge, floor((a + floor(b / 4)) / 4) =
// floor((4a + b) / 16), so v(x+1) = floor((4 a(x+1) + a(x) + v(x-1)) / 16): a pair of values
// needs one addition and one shift after the pair before, not two of each. The baseline
// runs this; with wider vectors, the merge goes on to eight (below).
void smoothPairs(const Byte* __restrict current, Byte* __restrict below, std::size_t width) {
  std::uint32_t previous = below[1];  // column 0 is never rewritten
  std::size_t element = 1;
  for (; element + 1 <= width; element += 2) {
    const std::uint32_t first =
        std::uint32_t{current[element]} + current[element + 1] + below[element + 1];
    const std::uint32_t pair = first + 4 * (std::uint32_t{current[element + 1]} +
                                            current[element + 2] + below[element + 2]);
    below[element + 1] = static_cast<Byte>((first + previous) / 4);
    previous = (pair + previous) / 16;
    below[element + 2] = static_cast<Byte>(previous);
  }
  if (element == width) {
    const std::uint32_t last =
        std::uint32_t{current[element]} + current[element + 1] + below[element + 1];
    below[element + 1] = static_cast<Byte>((last + previous) / 4);
  }
}

// Over eight steps, v(x) = floor((s(x) + v(x-8)) / 4^8) with
// s(x) = 4^7 a(x) + 4^6 a(x-1) + ... + a(x-7), below 2^24: the sums need no value, and eight
// neighbouring values come from the eight before them, one addition and shift per lane.
constexpr std::size_t kSmoothLanes = 8;
constexpr std::size_t kSmoothChunk = 512;  // elements per pass, a multiple of the lanes

// a(e), from the original below element e (not yet rewritten when it is read).
KUV_LINE_LOOP std::uint32_t smoothTerm(const Byte* current, const Byte* below, std::size_t e) {
  return std::uint32_t{current[e - 1]} + current[e] + below[e];
}

// Elements first .. first+count-1 (count at most kSmoothChunk), whose eight values before
// them are final; terms holds a() from first-7 on, and its first seven are kept for the next
// chunk.
KUV_LINE_LOOP void smoothChunk(const Byte* __restrict current, Byte* __restrict below,
                               std::size_t first, std::size_t count, std::uint32_t* terms) {
  constexpr std::size_t kBack = kSmoothLanes - 1;
  std::uint32_t sums[kSmoothChunk];
  for (std::size_t i = 0; i < count; ++i) {
    terms[kBack + i] = smoothTerm(current, below, first + i);
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t sum = 0;
    for (std::size_t j = 0; j < kSmoothLanes; ++j) {
      sum += terms[kBack + i - j] << (2 * (kBack - j));
    }
    sums[i] = sum;
  }
  // The compiler keeps an array of lanes as eight scalar chains; a vector of them is one.
  // The values go out through a plain loop, which narrows them many at a time.
  using Lanes = std::uint32_t __attribute__((vector_size(4 * kSmoothLanes)));
  Lanes lanes{};
  for (std::size_t lane = 0; lane < kSmoothLanes; ++lane) {
    lanes[lane] = below[first - kSmoothLanes + lane];
  }
  std::uint32_t values[kSmoothChunk];
  std::size_t i = 0;
  for (; i + kSmoothLanes <= count; i += kSmoothLanes) {
    Lanes next;
    std::memcpy(&next, sums + i, sizeof next);
    lanes = (next + lanes) >> (2 * kSmoothLanes);
    std::memcpy(values + i, &lanes, sizeof lanes);
  }
  for (; i < count; ++i) {
    const std::uint32_t before =
        i >= kSmoothLanes ? values[i - kSmoothLanes] : below[first + i - kSmoothLanes];
    values[i] = (sums[i] + before) >> (2 * kSmoothLanes);
  }
  for (std::size_t k = 0; k < count; ++k) {
    below[first + k] = static_cast<Byte>(values[k]);
  }
  std::copy_n(terms + count, kBack, terms);
}

// Elements 2 .. width+1 are rewritten (element 1, column 0, never is): the first few one by
// one, the rest in chunks.
KUV_LINE_LOOP void smoothLanes(const Byte* current, Byte* below, std::size_t width) {
  constexpr std::size_t kBack = kSmoothLanes - 1;
  const std::size_t last = width + 1;
  const std::size_t firstJump = kSmoothLanes + 1;  // the first element with eight before it
  std::uint32_t terms[kBack + kSmoothChunk];
  for (std::size_t e = 2; e < firstJump; ++e) {
    terms[e - 2] = e <= last ? smoothTerm(current, below, e) : 0;
  }
  for (std::size_t e = 2; e <= std::min(last, firstJump - 1); ++e) {
    below[e] = static_cast<Byte>((terms[e - 2] + below[e - 1]) / 4);
  }
  for (std::size_t first = firstJump; first <= last; first += kSmoothChunk) {
    smoothChunk(current, below, first, std::min(kSmoothChunk, last + 1 - first), terms);
  }
}

// The operator's bias within the range its line kernels add without overflow.
bool biasFitsLines(const CoefficientSet& set) {
  return set.bias >= -(1 << 30) && set.bias <= (1 << 30);
}

}  // namespace

SmoothLine smoothLine(VectorLevel level) {
  return level == VectorLevel::kBaseline ? smoothPairs : LineCopies<smoothLanes>::at(level);
}

void smoothBelowLine(PlaneRing& valueRing, std::size_t width, SmoothLine smooth) {
  smooth(valueRing.current->data(), valueRing.below->data(), width);
}

RankLine rankLine(int rank, VectorLevel level) {
  return rankLineOf(rank, level, std::make_integer_sequence<int, 9>{});
}

bool fitsLineOperator(const CoefficientSet& set) {
  return narrowWeights(set).has_value() && biasFitsLines(set);
}

OperatorLines operatorLines(const CoefficientSet& set, bool absoluteValue, VectorLevel level) {
  OperatorLines lines;
  lines.set = set;
  lines.absoluteValue = absoluteValue;
  const std::optional<NarrowWeights> narrow = narrowWeights(set);
  if (!narrow || !biasFitsLines(set)) {
    lines.kernel = operatorPixels;
    return lines;
  }
  lines.narrow = *narrow;
  lines.kernel = sumAndBiasFitSixteenBits(set) ? operatorKernel<std::int16_t>(absoluteValue, level)
                                               : operatorKernel<std::int32_t>(absoluteValue, level);
  return lines;
}

}  // namespace kuv
