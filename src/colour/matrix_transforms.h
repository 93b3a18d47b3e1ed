// The per-pixel 3 x 3 transforms of the RGB triple and of the HSV triple.
#pragma once

#include <cstdint>

#include "colour/coefficient_sets.h"
#include "colour/hsv.h"

namespace kuv {

struct HsvBytes {
  std::uint8_t hue;
  std::uint8_t saturation;
  std::uint8_t value;
};

// Sums formed exactly; a negative sum gives 0, a quotient above 255 gives 255.
// The divisor is that of a made set (1..128); quotients truncate.
Rgb applyRgbMatrix(Rgb pixel, const CoefficientSet& matrix);

// The hue is measured from hueOrigin (only hue mod 256 matters), its quotient is
// rounded down and the result wraps; saturation and value are clamped to 0..255.
HsvBytes applyHsvMatrix(std::int16_t hue, std::uint8_t saturation, std::uint8_t value,
                        const CoefficientSet& matrix, std::int16_t hueOrigin);

}  // namespace kuv
