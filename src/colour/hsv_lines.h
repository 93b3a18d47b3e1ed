// Whole-line HSV conversions that give, byte for byte, what rgbToHsv and hsvToRgb give.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colour/line_kernels.h"

namespace kuv {

// count pixels of R, G, B into H (the stored hue: rgbToHsv's hue modulo 256), S and V.
// The output planes must not overlap the input planes.
using RgbToHsvLine = void (*)(ConstPlaneTrio rgb, PlaneTrio hsv, std::size_t count,
                              std::int16_t hueOrigin);

// count pixels of stored H, S and V into R, G, B; outputs must not overlap inputs.
using HsvToRgbLine = void (*)(ConstPlaneTrio hsv, PlaneTrio rgb, std::size_t count);

RgbToHsvLine rgbToHsvLine(VectorLevel level);
HsvToRgbLine hsvToRgbLine(VectorLevel level);

}  // namespace kuv
