// Coefficient sets made ready for the vectorised whole-line loops of matrices and operators.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "colour/coefficient_sets.h"

namespace kuv {

// The weights of a set in 16-bit lanes and its divisor as a shift.
struct NarrowWeights {
  std::array<std::int16_t, 9> weights{};
  int shift = 0;  // log2 of the divisor
};

// Empty unless every weight lies within -32768..32767 and the divisor is a power of two
// from 1 to 2^30; the line loops serve only such sets.
std::optional<NarrowWeights> narrowWeights(const CoefficientSet& set);

// The largest magnitude that a partial sum of weights[k] * byte can reach, whatever the
// bytes (0..255) and the order of the terms: 255 times the larger of the sum of the
// positive weights and the sum of the magnitudes of the negative ones.
std::int64_t largestByteSum(std::span<const std::int32_t> weights);

}  // namespace kuv
