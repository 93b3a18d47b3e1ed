// Tests of the RGB and HSV matrix transforms on weights made from real coefficients.
#include "colour/matrix_transforms.h"

#include <gtest/gtest.h>

#include <array>

namespace kuv {
namespace {

// Runs tables of small matrices through applyRgbMatrix and applyHsvMatrix and compares whole
// numbers worked out by hand. Each case holds real coefficients; setOf turns them into integer
// weights with a common divisor through makeCoefficientSet, so the expected values depend on that
// rounding as well as on the transform. rgbOf and hsvOf then widen the result for comparison. The
// tests cover clamping in RGB, the identity, hue wrapping, and clamping of saturation and value.
CoefficientSet setOf(const std::array<double, 9>& coefficients, double largestMagnitude) {
  const std::optional<CoefficientSet> set = makeCoefficientSet(coefficients, largestMagnitude);
  // Records a failure without leaving, because gtest's ASSERT macros need a function that returns
  // void; value_or then still yields a set to return.
  EXPECT_TRUE(set.has_value());
  return set.value_or(CoefficientSet{});
}

// Widening to int gives the pixel an equality that gtest can use and makes a failure print numbers
// instead of characters.
std::array<int, 3> rgbOf(Rgb pixel) {
  return {pixel.red, pixel.green, pixel.blue};
}

std::array<int, 3> hsvOf(HsvBytes pixel) {
  return {pixel.hue, pixel.saturation, pixel.value};
}

struct RgbCase {
  std::array<double, 9> coefficients;
  // Handed to setOf as largestMagnitude. It is at least the largest coefficient but need not equal
  // it: luma peaks at 0.587 and passes 1.
  double m;
  std::array<int, 3> in, out;
};

TEST(MatrixTransformsTest, RgbMatrixClampsEachChannel) {
  // Scaled by 128 these round to 38, 75 and 15, which total 128, so white stays 255. For {100,
  // 150, 200} the sum is 18050, and 18050 / 128 truncates to 141.
  const std::array<double, 9> luma{0.299, 0.587, 0.114, 0.299, 0.587, 0.114, 0.299, 0.587, 0.114};
  const double t = 0.3333;
  // 0.3333 * 128 rounds up to 43, hence 129 / 128 per row: 253 gives 254.97, truncated to 254,
  // while 254 gives 255.98, truncated to 255.
  const std::array<double, 9> thirds{t, t, t, t, t, t, t, t, t};
  // Red can leave the range at both ends: {10, 200, 0} gives 15 - 100 = -85, clamped to 0, and
  // {255, 0, 0} gives 382.5, clamped to 255.
  const std::array<double, 9> sharpRed{1.5, -0.5, 0, 0, 1, 0, 0, 0, 1};
  const RgbCase cases[] = {
      {luma, 1, {255, 255, 255}, {255, 255, 255}},
      {luma, 1, {255, 0, 0}, {75, 75, 75}},
      {luma, 1, {0, 255, 0}, {149, 149, 149}},
      {luma, 1, {0, 0, 255}, {29, 29, 29}},
      {luma, 1, {100, 150, 200}, {141, 141, 141}},
      // Row totals of 129 lift bright greys past 255; they clamp instead of wrapping to 0.
      {thirds, 0.9999, {255, 255, 255}, {255, 255, 255}},
      {thirds, 0.9999, {255, 254, 254}, {255, 255, 255}},
      {thirds, 0.9999, {254, 254, 254}, {255, 255, 255}},
      {thirds, 0.9999, {253, 253, 253}, {254, 254, 254}},
      {thirds, 0.9999, {255, 255, 0}, {171, 171, 171}},
      {sharpRed, 1.5, {100, 200, 0}, {50, 200, 0}},
      {sharpRed, 1.5, {200, 100, 0}, {250, 100, 0}},
      {sharpRed, 1.5, {255, 0, 0}, {255, 0, 0}},
      {sharpRed, 1.5, {10, 200, 0}, {0, 200, 0}},
      {sharpRed, 1.5, {10, 200, 77}, {0, 200, 77}},
      // Weights far past 16 bits (divisor 1): the sums stay exact.
      {{40000, 0, 0, 0, -40000, 0, 0, 0, 1}, 40000, {1, 1, 200}, {255, 0, 200}},
      {{2147483647, -2147483648.0, 0, 0, 0, 0, 0, 0, 0}, 3e9, {255, 255, 0}, {0, 0, 0}},
      {{2147483647, -2147483648.0, 0, 0, 0, 0, 0, 0, 0}, 3e9, {255, 254, 0}, {255, 0, 0}},
  };
  for (const RgbCase& c : cases) {
    const Rgb in{static_cast<std::uint8_t>(c.in[0]), static_cast<std::uint8_t>(c.in[1]),
                 static_cast<std::uint8_t>(c.in[2])};
    EXPECT_EQ(rgbOf(applyRgbMatrix(in, setOf(c.coefficients, c.m))), c.out)
        << c.coefficients[0] << " on " << c.in[0] << "," << c.in[1] << "," << c.in[2];
  }
}

TEST(MatrixTransformsTest, IdentityMatricesChangeNothing) {
  const CoefficientSet identity = setOf({1, 0, 0, 0, 1, 0, 0, 0, 1}, 1);
  for (int i = 0; i < 256; ++i) {
    const auto x = static_cast<std::uint8_t>(i);
    const auto y = static_cast<std::uint8_t>(255 - i);
    // 7 is odd, so i * 7 modulo 256 still visits every byte value once, in a different order from
    // x and y.
    const auto z = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(rgbOf(applyRgbMatrix({x, y, z}, identity)), (std::array<int, 3>{x, y, z}));
    for (const std::int16_t origin : {std::int16_t{0}, std::int16_t{21}, std::int16_t{-300}}) {
      // Runs from -43 to 212, so negative hues are covered too. With origin 21, hue -43 lies 192
      // past the origin and comes back as 213, its value modulo 256.
      const auto hue = static_cast<std::int16_t>(i - 43);
      ASSERT_EQ(hsvOf(applyHsvMatrix(hue, y, z, identity, origin)),
                (std::array<int, 3>{static_cast<std::uint8_t>(hue), y, z}))
          << "hue " << hue << " origin " << origin;
    }
  }
}

TEST(MatrixTransformsTest, HueRowsWrapAroundTheOrigin) {
  struct Case {
    std::array<double, 9> coefficients;
    double m;
    int origin, hueIn, hueOut;
  };
  // Reflects about the origin: with origin 21, hue 0 is 235 steps round, and -235 + 21 = -214
  // wraps to 42.
  const std::array<double, 9> mirror{-1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Halves the distance from the origin, not the hue: hue 20 with origin 21 is 255 steps round, so
  // 127 + 21 = 148.
  const std::array<double, 9> half{0.5, 0, 0, 0, 1, 0, 0, 0, 1};
  const std::array<double, 9> negativeHalf{-0.5, 0, 0, 0, 1, 0, 0, 0, 1};
  // A zero hue row sends every hue to the origin itself, taken modulo 256: -21 becomes 235.
  const std::array<double, 9> flat{0, 0, 0, 0, 1, 0, 0, 0, 1};
  const std::array<double, 9> doubled{2, 0, 0, 0, 2, 0, 0, 0, 2};
  const Case cases[] = {
      {mirror, 1, 0, 1, 255},
      {mirror, 1, 0, 10, 246},
      {mirror, 1, 0, 128, 128},
      {mirror, 1, 0, 255, 1},
      {mirror, 1, 21, 22, 20},
      {mirror, 1, 21, 31, 11},
      {mirror, 1, 21, 0, 42},
      {mirror, 1, 21, 21, 21},
      {mirror, 1, 0, -43, 43},
      {half, 1, 0, 1, 0},
      {half, 1, 0, 2, 1},
      {half, 1, 0, 100, 50},
      {half, 1, 0, 255, 127},
      {half, 1, 21, 20, 148},
      {flat, 1, 0, 77, 0},
      {flat, 1, 21, 200, 21},
      {flat, 1, -21, 5, 235},
      {doubled, 2, 0, 100, 200},
      {doubled, 2, 0, 128, 0},
      {doubled, 2, 0, 200, 144},
      // Negative quotients round down, not towards zero.
      {negativeHalf, 1, 0, 1, 255},
      {negativeHalf, 1, 0, 2, 255},
      {negativeHalf, 1, 0, 3, 254},
      {negativeHalf, 1, 21, 22, 20},
      // A hue of -3 is 253, two below the origin; mirrored it lands two above.
      {mirror, 1, 255, -3, 1},
  };
  for (const Case& c : cases) {
    // Saturation 100 and value 50 are arbitrary here, since each hue row above has zero weights
    // for them.
    const HsvBytes out =
        applyHsvMatrix(static_cast<std::int16_t>(c.hueIn), 100, 50, setOf(c.coefficients, c.m),
                       static_cast<std::int16_t>(c.origin));
    EXPECT_EQ(out.hue, c.hueOut) << c.coefficients[0] << " hue " << c.hueIn << " origin "
                                 << c.origin;
  }
}

TEST(MatrixTransformsTest, SaturationAndValueRowsClamp) {
  struct Case {
    std::array<double, 9> coefficients;
    double m;
    std::array<int, 3> in, out;
  };
  // 170 * 1.5 is exactly 255, and 171 is the first saturation that needs the clamp.
  const std::array<double, 9> moreSaturated{1, 0, 0, 0, 1.5, 0, 0, 0, 1};
  // The last row computes value minus saturation: 200 - 60 = 140, and saturation 201 gives -1,
  // clamped to 0.
  const std::array<double, 9> valueLessSaturation{1, 0, 0, 0, 1, 0, 0, -1, 1};
  const std::array<double, 9> doubled{2, 0, 0, 0, 2, 0, 0, 0, 2};
  const Case cases[] = {
      {moreSaturated, 1.5, {10, 100, 9}, {10, 150, 9}},
      {moreSaturated, 1.5, {10, 170, 9}, {10, 255, 9}},
      {moreSaturated, 1.5, {10, 171, 9}, {10, 255, 9}},
      {moreSaturated, 1.5, {10, 200, 9}, {10, 255, 9}},
      {doubled, 2, {10, 100, 200}, {20, 200, 255}},
      {valueLessSaturation, 1, {10, 60, 200}, {10, 60, 140}},
      {valueLessSaturation, 1, {10, 200, 200}, {10, 200, 0}},
      {valueLessSaturation, 1, {10, 201, 200}, {10, 201, 0}},
      // Wide weights: an exact 64-bit sum far past 16 bits still saturates.
      {{0, 0, 0, 0, 40000, 0, 0, 0, -40000}, 40000, {9, 255, 255}, {0, 255, 0}},
  };
  for (const Case& c : cases) {
    // Origin 0 keeps the hue column simple: it is just the weighted input, such as 10 doubled to
    // 20.
    const HsvBytes out =
        applyHsvMatrix(static_cast<std::int16_t>(c.in[0]), static_cast<std::uint8_t>(c.in[1]),
                       static_cast<std::uint8_t>(c.in[2]), setOf(c.coefficients, c.m), 0);
    EXPECT_EQ(hsvOf(out), c.out) << c.coefficients[4] << " on " << c.in[0] << "," << c.in[1] << ","
                                 << c.in[2];
  }
}

}  // namespace
}  // namespace kuv
