// Integer conversion between RGB bytes and the 256-unit hue circle.
#pragma once

#include <cstdint>

namespace kuv {

struct Rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

struct Hsv {
  std::int16_t hue;         // -43..214; the hue origin for a grey pixel
  std::uint8_t saturation;  // 0 is grey
  std::uint8_t value;       // the largest of R, G and B
};

// Not the inverse of hsvToRgb: both directions truncate, so a coloured pixel
// may come back a few levels off. Greys always come back unchanged.
Hsv rgbToHsv(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::int16_t hueOrigin);

// hue is the stored hue, 0..255 (sectors of 43 units from 0).
Rgb hsvToRgb(std::uint8_t hue, std::uint8_t saturation, std::uint8_t value);

}  // namespace kuv
