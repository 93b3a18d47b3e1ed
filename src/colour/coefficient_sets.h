// Real 3 x 3 coefficients turned into integer weights over a power-of-two divisor.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kuv {

struct CoefficientSet {
  // Kept whole as signed 32-bit values (no 16-bit wrap); w[k] ~ divisor * c[k].
  // Matrix: row r is w[3r..3r+2]; operator: w[k] weighs neighbour k+1.
  std::array<std::int32_t, 9> weights{};
  std::int32_t divisor = 1;  // 1, 2, 4, ..., 128
  std::int32_t bias = 0;     // operator only: -32767..32767
};

// 128 for M <= 1, halving at each power of two up to 1 for M > 64; exact comparisons
// (M = 2 gives 64, anything above 2 gives 32). A NaN M gives 1.
std::int32_t divisorFor(double largestMagnitude);

// Empty when some divisor * c[k] can't be rounded to a signed 32-bit value, NaN and
// infinities included, or when the rounded bias lies outside -32767..32767 (the caller
// refuses the file). Weights and bias are rounded half away from zero.
std::optional<CoefficientSet> makeCoefficientSet(const std::array<double, 9>& coefficients,
                                                 double largestMagnitude, double bias = 0);

}  // namespace kuv
