// Width and height of a Q0 image in pixels.
#pragma once

#include <cstdint>

namespace kuv {

struct ImageGeometry {
  std::int16_t width = -1;  // -1 until a header or the default sets it; then 1..32767
  std::int16_t height = -1;
};

}  // namespace kuv
