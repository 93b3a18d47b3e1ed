// Narrowing a coefficient set to 16-bit weights and a shift.
#include "colour/coefficient_lines.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>

namespace kuv {

std::optional<NarrowWeights> narrowWeights(const CoefficientSet& set) {
  const bool narrow = std::all_of(set.weights.begin(), set.weights.end(), [](std::int32_t w) {
    return w >= std::numeric_limits<std::int16_t>::min() &&
           w <= std::numeric_limits<std::int16_t>::max();
  });
  // The lower bound keeps out 0, which would pass the bit test, and is checked first so that
  // divisor - 1 can't overflow.
  const bool powerOfTwo =
      set.divisor >= 1 && set.divisor <= (1 << 30) && (set.divisor & (set.divisor - 1)) == 0;
  if (!narrow || !powerOfTwo) {
    return std::nullopt;
  }
  NarrowWeights narrowed;
  for (std::size_t k = 0; k < set.weights.size(); ++k) {
    narrowed.weights[k] = static_cast<std::int16_t>(set.weights[k]);
  }
  // A divisor of 128 stops at shift 7 and 1 at shift 0; the 2^30 cap keeps the shifted 1 within 32
  // bits.
  while ((std::int32_t{1} << narrowed.shift) < set.divisor) {
    ++narrowed.shift;
  }
  return narrowed;
}

std::int64_t largestByteSum(std::span<const std::int32_t> weights) {
  std::int64_t positive = 0;
  std::int64_t negative = 0;
  // Widened before abs because the magnitude of -2^31 doesn't fit 32 bits. Weights 3, -5 and 4
  // give sums 7 and 5, so 1785.
  for (const std::int32_t w : weights) {
    (w > 0 ? positive : negative) += std::abs(std::int64_t{w});
  }
  return std::max(positive, negative) * 255;
}

}  // namespace kuv
