// The value-plane operations, exact in every case.
#include "pipeline/mask_operations.h"

#include <algorithm>
#include <cstddef>

#include "pipeline/sorting_network.h"

namespace kuv {

// Computes the mask result of one column from the three-line window. maskValue sets the order:
// smoothing first, which changes the below line, then rank selection or the operator on the nine
// values that neighbourhoodAt collects, or the plain centre value when neither is on. Smoothing
// keeps its state in the below line itself, so a second call for the same column would smooth it
// again.
Neighbourhood neighbourhoodAt(const PlaneRing& valueRing, int x) {
  const std::size_t left = static_cast<std::size_t>(x);  // element of column x-1
  const std::uint8_t* above = valueRing.above->data() + left;
  const std::uint8_t* current = valueRing.current->data() + left;
  const std::uint8_t* below = valueRing.below->data() + left;
  return Neighbourhood{above[0],   above[1], above[2], current[0], current[1],
                       current[2], below[0], below[1], below[2]};
}

void smoothBelow(PlaneRing& valueRing, int x) {
  const std::size_t column = static_cast<std::size_t>(x) + 1;  // element of column x
  const std::uint8_t* current = valueRing.current->data();
  std::uint8_t* below = valueRing.below->data();
  // Four bytes add up to at most 1020 and the division rounds down: 3 + 0 + 200 + 200 = 403 gives
  // 100.
  const std::uint32_t sum =
      std::uint32_t{current[column]} + current[column + 1] + below[column] + below[column + 1];
  below[column + 1] = static_cast<std::uint8_t>(sum / 4);
}

std::uint8_t selectRank(const Neighbourhood& values, int rank) {
  Neighbourhood sorted = values;
  sortNineDescending(sorted);
  return sorted[static_cast<std::size_t>(std::clamp(rank, 1, 9) - 1)];
}

std::uint8_t applyOperator(const Neighbourhood& values, const CoefficientSet& weights,
                           bool absoluteValue) {
  // Nine products of a 32-bit weight and a byte stay below 2^43 in magnitude, so the sum cannot
  // overflow.
  std::int64_t sum = 0;
  for (std::size_t k = 0; k < values.size(); ++k) {
    sum += std::int64_t{weights.weights[k]} * values[k];
  }
  // A divisor below 1 counts as 1. The bias joins after the truncating division and before the
  // absolute value: -100 / 32 + 10 = 7.
  std::int64_t quotient = sum / std::max<std::int32_t>(weights.divisor, 1) + weights.bias;
  if (absoluteValue && quotient < 0) {
    quotient = -quotient;
  }
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(quotient, 0, 255));
}

std::uint8_t maskValue(PlaneRing& valueRing, int x, const MaskSettings& settings,
                       const CoefficientSet& operatorSet) {
  if (settings.preSmooth) {
    smoothBelow(valueRing, x);
  }
  if (settings.rankSelect) {
    return selectRank(neighbourhoodAt(valueRing, x), settings.rank);
  }
  if (settings.useOperator) {
    return applyOperator(neighbourhoodAt(valueRing, x), operatorSet, settings.absoluteOperator);
  }
  return (*valueRing.current)[static_cast<std::size_t>(x) + 1];
}

}  // namespace kuv
