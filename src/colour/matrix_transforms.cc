// Per-pixel 3 x 3 matrices over RGB and over HSV, with sums formed exactly in 64 bits.
#include "colour/matrix_transforms.h"

#include <algorithm>

namespace kuv {
namespace {

// One row of the matrix applied to three bytes; exact for any 32-bit weights.
std::int64_t rowSum(const CoefficientSet& matrix, std::size_t row, std::int64_t x, std::int64_t y,
                    std::int64_t z) {
  const std::size_t k = 3 * row;
  return matrix.weights[k] * x + matrix.weights[k + 1] * y + matrix.weights[k + 2] * z;
}

// A negative sum gives 0 (its truncated quotient is at most 0), a large one 255.
std::uint8_t clampedQuotient(std::int64_t sum, std::int64_t divisor) {
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(sum / divisor, 0, 255));
}

// Rounds towards minus infinity, so a hue pushed below the origin wraps the circle.
std::int64_t floorQuotient(std::int64_t sum, std::int64_t divisor) {
  const std::int64_t quotient = sum / divisor;
  return quotient - (sum % divisor != 0 && sum < 0 ? 1 : 0);
}

}  // namespace

Rgb applyRgbMatrix(Rgb pixel, const CoefficientSet& matrix) {
  const std::int64_t d = matrix.divisor;
  const std::int64_t r = pixel.red;
  const std::int64_t g = pixel.green;
  const std::int64_t b = pixel.blue;
  return {clampedQuotient(rowSum(matrix, 0, r, g, b), d),
          clampedQuotient(rowSum(matrix, 1, r, g, b), d),
          clampedQuotient(rowSum(matrix, 2, r, g, b), d)};
}

HsvBytes applyHsvMatrix(std::int16_t hue, std::uint8_t saturation, std::uint8_t value,
                        const CoefficientSet& matrix, std::int16_t hueOrigin) {
  const std::int64_t d = matrix.divisor;
  // Measured one way round from the origin: just below it is 255, not -1.
  const std::int64_t h = static_cast<std::uint8_t>(hue - hueOrigin);
  const std::int64_t s = saturation;
  const std::int64_t v = value;
  // Keeping the low 8 bits is the wrap modulo 256.
  const auto newHue =
      static_cast<std::uint8_t>(floorQuotient(rowSum(matrix, 0, h, s, v), d) + hueOrigin);
  return {newHue, clampedQuotient(rowSum(matrix, 1, h, s, v), d),
          clampedQuotient(rowSum(matrix, 2, h, s, v), d)};
}

}  // namespace kuv
