// Turns real coefficients into whole weights over the largest safe power-of-two divisor.
#include "colour/coefficient_sets.h"

#include <cmath>
#include <limits>

namespace kuv {
namespace {

// Round(x) when it fits a signed 32-bit value in [low, high]; empty otherwise, NaN included.
std::optional<std::int32_t> roundedWithin(double x, double low, double high) {
  const double rounded = std::round(x);
  if (!(rounded >= low && rounded <= high)) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace

std::int32_t divisorFor(double largestMagnitude) {
  if (largestMagnitude <= 1) {
    return 128;
  }
  // Written so that a magnitude that is not a number counts as beyond every bound.
  std::int32_t k = 2;
  while (k < 128 && !(largestMagnitude <= k)) {
    k *= 2;
  }
  return 128 / k;
}

std::optional<CoefficientSet> makeCoefficientSet(const std::array<double, 9>& coefficients,
                                                 double largestMagnitude, double bias) {
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  CoefficientSet set;
  set.divisor = divisorFor(largestMagnitude);
  for (std::size_t k = 0; k < coefficients.size(); ++k) {
    const std::optional<std::int32_t> weight =
        roundedWithin(set.divisor * coefficients[k], kLow, kHigh);
    if (!weight) {
      return std::nullopt;
    }
    set.weights[k] = *weight;
  }
  const std::optional<std::int32_t> roundedBias = roundedWithin(bias, -32767, 32767);
  if (!roundedBias) {
    return std::nullopt;
  }
  set.bias = *roundedBias;
  return set;
}

}  // namespace kuv
