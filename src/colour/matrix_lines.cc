// Matrix loops over 16-bit weights with 16- or 32-bit sums, and the pixel functions for
// other sets.
#include "colour/matrix_lines.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>

#include "colour/matrix_transforms.h"

namespace kuv {
namespace {

// w1 * x + w2 * y + w3 * z. Sum is int32 (three products of 16-bit weights and bytes stay
// below 2^26), or int16 when every partial sum of every row fits it: the loop then runs on
// twice as many lanes.
template <typename Sum>
Sum rowSum(const std::int16_t* w, std::int16_t x, std::int16_t y, std::int16_t z) {
  return static_cast<Sum>(Sum{w[0]} * x + Sum{w[1]} * y + Sum{w[2]} * z);
}

// A negative sum truncates to at most 0, so clamping it first changes nothing.
template <typename Sum>
std::uint8_t clampedQuotient(Sum sum, int shift) {
  return static_cast<std::uint8_t>(std::min<int>(std::max<Sum>(sum, 0) >> shift, 255));
}

template <typename Sum>
KUV_LINE_LOOP void rgbLoop(const std::array<std::int16_t, 9> w, int shift,
                           const std::uint8_t* __restrict red, const std::uint8_t* __restrict green,
                           const std::uint8_t* __restrict blue, std::uint8_t* __restrict outRed,
                           std::uint8_t* __restrict outGreen, std::uint8_t* __restrict outBlue,
                           std::size_t count) {
  for (std::size_t x = 0; x < count; ++x) {
    const std::int16_t r = red[x];
    const std::int16_t g = green[x];
    const std::int16_t b = blue[x];
    outRed[x] = clampedQuotient(rowSum<Sum>(&w[0], r, g, b), shift);
    outGreen[x] = clampedQuotient(rowSum<Sum>(&w[3], r, g, b), shift);
    outBlue[x] = clampedQuotient(rowSum<Sum>(&w[6], r, g, b), shift);
  }
}

// The hue is measured from the origin; an arithmetic shift is the floor of the quotient,
// and keeping the low 8 bits of quotient + origin wraps the circle.
template <typename Sum>
KUV_LINE_LOOP void hsvLoop(const std::array<std::int16_t, 9> w, int shift, std::int16_t origin,
                           const std::uint8_t* __restrict hue,
                           const std::uint8_t* __restrict saturation,
                           const std::uint8_t* __restrict value, std::uint8_t* __restrict outHue,
                           std::uint8_t* __restrict outSaturation,
                           std::uint8_t* __restrict outValue, std::size_t count) {
  const auto originByte = static_cast<std::uint8_t>(origin);
  for (std::size_t x = 0; x < count; ++x) {
    const std::int16_t h = static_cast<std::uint8_t>(hue[x] - originByte);
    const std::int16_t s = saturation[x];
    const std::int16_t v = value[x];
    outHue[x] = static_cast<std::uint8_t>((rowSum<Sum>(&w[0], h, s, v) >> shift) + originByte);
    outSaturation[x] = clampedQuotient(rowSum<Sum>(&w[3], h, s, v), shift);
    outValue[x] = clampedQuotient(rowSum<Sum>(&w[6], h, s, v), shift);
  }
}

template <typename Sum>
KUV_LINE_LOOP void rgbLines(const MatrixLines& m, ConstPlaneTrio in, PlaneTrio out,
                            std::size_t count) {
  rgbLoop<Sum>(m.narrow.weights, m.narrow.shift, in.first, in.second, in.third, out.first,
               out.second, out.third, count);
}

template <typename Sum>
KUV_LINE_LOOP void hsvLines(const MatrixLines& m, ConstPlaneTrio in, PlaneTrio out,
                            std::size_t count) {
  hsvLoop<Sum>(m.narrow.weights, m.narrow.shift, m.hueOrigin, in.first, in.second, in.third,
               out.first, out.second, out.third, count);
}

void rgbPixels(const MatrixLines& m, ConstPlaneTrio in, PlaneTrio out, std::size_t count) {
  for (std::size_t x = 0; x < count; ++x) {
    const Rgb pixel = applyRgbMatrix({in.first[x], in.second[x], in.third[x]}, m.set);
    out.first[x] = pixel.red;
    out.second[x] = pixel.green;
    out.third[x] = pixel.blue;
  }
}

void hsvPixels(const MatrixLines& m, ConstPlaneTrio in, PlaneTrio out, std::size_t count) {
  for (std::size_t x = 0; x < count; ++x) {
    const HsvBytes pixel =
        applyHsvMatrix(in.first[x], in.second[x], in.third[x], m.set, m.hueOrigin);
    out.first[x] = pixel.hue;
    out.second[x] = pixel.saturation;
    out.third[x] = pixel.value;
  }
}

// True when no partial sum of any row leaves the 16-bit range: the positive weights of each
// row, and the magnitudes of its negative ones, add up to at most 128 (128 * 255 < 2^15).
bool rowSumsFitSixteenBits(const CoefficientSet& set) {
  const std::span<const std::int32_t> weights(set.weights);
  for (std::size_t row = 0; row < 3; ++row) {
    if (largestByteSum(weights.subspan(3 * row, 3)) > std::numeric_limits<std::int16_t>::max()) {
      return false;
    }
  }
  return true;
}

// The loop of 16-bit sums where every row's sums fit them, the one of 32-bit sums where only
// the weights fit 16 bits, else the pixel function.
template <MatrixLines::Kernel kSixteen, MatrixLines::Kernel kThirtyTwo, MatrixLines::Kernel kPixels>
MatrixLines matrixLines(const CoefficientSet& set, std::int16_t hueOrigin, VectorLevel level) {
  MatrixLines lines;
  lines.set = set;
  lines.hueOrigin = hueOrigin;
  const std::optional<NarrowWeights> narrow = narrowWeights(set);
  if (!narrow) {
    lines.kernel = kPixels;
    return lines;
  }
  lines.narrow = *narrow;
  lines.kernel = rowSumsFitSixteenBits(set) ? LineCopies<kSixteen>::at(level)
                                            : LineCopies<kThirtyTwo>::at(level);
  return lines;
}

}  // namespace

bool fitsLineMatrix(const CoefficientSet& set) {
  return narrowWeights(set).has_value();
}

MatrixLines rgbMatrixLines(const CoefficientSet& set, VectorLevel level) {
  return matrixLines<rgbLines<std::int16_t>, rgbLines<std::int32_t>, rgbPixels>(set, 0, level);
}

MatrixLines hsvMatrixLines(const CoefficientSet& set, std::int16_t hueOrigin, VectorLevel level) {
  return matrixLines<hsvLines<std::int16_t>, hsvLines<std::int32_t>, hsvPixels>(set, hueOrigin,
                                                                                level);
}

}  // namespace kuv
