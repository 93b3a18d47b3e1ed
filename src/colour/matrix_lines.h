// The RGB and HSV matrices over whole lines, byte for byte what applyRgbMatrix and
// applyHsvMatrix give.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colour/coefficient_lines.h"
#include "colour/coefficient_sets.h"
#include "colour/line_kernels.h"

namespace kuv {

// One matrix made ready for whole lines, once per run. When every weight fits 16 bits and
// the divisor is a power of two, the sums fit 32 bits (16 when each row's positive weights,
// and its negative ones, add up to at most 128) and the division is a shift, and a
// vectorised loop runs; otherwise each pixel goes through the pixel function.
struct MatrixLines {
  using Kernel = void (*)(const MatrixLines& matrix, ConstPlaneTrio in, PlaneTrio out,
                          std::size_t count);
  Kernel kernel = nullptr;
  CoefficientSet set;
  NarrowWeights narrow;  // for the vectorised loop
  std::int16_t hueOrigin = 0;

  // count pixels from `in` into `out`; the output planes must not overlap the input planes.
  void apply(ConstPlaneTrio in, PlaneTrio out, std::size_t count) const {
    kernel(*this, in, out, count);
  }
};

// R, G, B to R, G, B.
MatrixLines rgbMatrixLines(const CoefficientSet& set, VectorLevel level);

// Stored H (rgbToHsv's hue modulo 256), S, V to the stored H, S, V of applyHsvMatrix.
MatrixLines hsvMatrixLines(const CoefficientSet& set, std::int16_t hueOrigin, VectorLevel level);

// True when the vectorised loop serves this set (tests use it to cover both kinds).
bool fitsLineMatrix(const CoefficientSet& set);

}  // namespace kuv
