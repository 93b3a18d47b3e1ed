// Integer RGB <-> HSV on a 256-unit hue circle; the forward and backward sectors differ.
#include "colour/hsv.h"

#include <algorithm>

namespace kuv {

// Converts single pixels with truncating integer arithmetic. rgbToHsv measures the hue from the
// largest channel, up to 43 units either side of 0, 85 or 171, while hsvToRgb cuts the circle into
// sectors of 43 from 0. A negative hue has to be taken modulo 256 before it goes back.
Hsv rgbToHsv(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::int16_t hueOrigin) {
  const int r = red;
  const int g = green;
  const int b = blue;
  const int largest = std::max({r, g, b});
  const int smallest = std::min({r, g, b});
  const auto value = static_cast<std::uint8_t>(largest);
  // Greys leave here, which keeps d, and largest for black, from being a zero divisor.
  if (largest == smallest) {
    return {hueOrigin, 0, value};
  }
  const int d = largest - smallest;
  const auto saturation = static_cast<std::uint8_t>(255 * d / largest);
  // On ties the earlier channel decides; the quotient is taken before its sign.
  int hue;
  if (r == largest) {
    hue = g >= b ? (g - b) * 43 / d : -((b - g) * 43 / d);
  } else if (g == largest) {
    hue = b >= r ? 85 + (b - r) * 43 / d : 85 - (r - b) * 43 / d;
  } else {
    // For (10, 20, 30), d is 20 and the hue is 171 - 10 * 43 / 20 = 150.
    hue = r >= g ? 171 + (r - g) * 43 / d : 171 - (g - r) * 43 / d;
  }
  return {static_cast<std::int16_t>(hue), saturation, value};
}

Rgb hsvToRgb(std::uint8_t hue, std::uint8_t saturation, std::uint8_t value) {
  if (saturation == 0) {
    return {value, value, value};
  }
  const std::uint32_t s = saturation;
  const std::uint32_t v = value;
  const std::uint32_t sector = std::uint32_t{hue} / 43;
  const std::uint32_t f = std::uint32_t{hue} % 43;
  const auto p = static_cast<std::uint8_t>((255 - s) * v / 255);
  const auto q = static_cast<std::uint8_t>((255 - s * f / 43) * v / 255);
  const auto t = static_cast<std::uint8_t>((255 - s * (43 - f) / 43) * v / 255);
  switch (sector) {
    case 0:
      return {value, t, p};
    case 1:
      return {q, value, p};
    case 2:
      return {p, value, t};
    case 3:
      return {p, q, value};
    case 4:
      return {t, p, value};
    // Sector 5 holds only hues 215 to 255, so f stops at 40 instead of 42.
    default:
      return {value, p, q};
  }
}

}  // namespace kuv
