// Tests of the integer HSV conversions: known colours and a sweep of every RGB triple.
#include "colour/hsv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace kuv {
namespace {

// Checks the pixel conversions in both directions, passing each hue through storedHue, which wraps
// it modulo 256 into the byte that hsvToRgb takes. Fixed tables and single colours pin exact
// results, including the loss on the way back. The final sweep records the worst channel error for
// each stored hue, then folds these into the six ranges of hueRange and compares them with exact
// bounds. Any change in rounding can therefore fail a test even if it makes the conversion more
// accurate.
std::uint8_t storedHue(std::int16_t hue) {
  return static_cast<std::uint8_t>(hue);
}

TEST(HsvTest, RoundTripsOfKnownColours) {
  struct Case {
    int r, g, b, h, s, v, rOut, gOut, bOut;
  };
  // Pure green shows why the trip is lossy: its hue 85 lies in sector 1 with f = 42, so red
  // returns as 255 - 255 * 42 / 43 = 6. Sector 2 starts only at 86.
  const Case cases[] = {
      {255, 0, 0, 0, 255, 255, 255, 0, 0},
      {255, 255, 0, 43, 255, 255, 255, 255, 0},
      {0, 255, 0, 85, 255, 255, 6, 255, 0},
      {0, 255, 255, 128, 255, 255, 0, 255, 250},
      {0, 0, 255, 171, 255, 255, 0, 6, 255},
      {255, 0, 255, -43, 255, 255, 244, 0, 255},
      {255, 0, 128, -21, 255, 255, 255, 0, 137},
      {255, 0, 18, -3, 255, 255, 255, 0, 30},
      {128, 64, 32, 14, 191, 128, 128, 63, 32},
      {10, 20, 30, 150, 170, 30, 10, 20, 30},
      {1, 0, 0, 0, 255, 1, 1, 0, 0},
      {255, 254, 254, 0, 1, 255, 255, 254, 254},
      // Green above red and blue above green: the remaining hue rows.
      {128, 255, 0, 64, 255, 255, 131, 255, 0},
      {128, 0, 255, 192, 255, 255, 119, 0, 255},
  };
  for (const Case& c : cases) {
    const Hsv hsv = rgbToHsv(static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                             static_cast<std::uint8_t>(c.b), 0);
    const Rgb back = hsvToRgb(storedHue(hsv.hue), hsv.saturation, hsv.value);
    const std::array<int, 6> got{hsv.hue,  hsv.saturation, hsv.value,
                                 back.red, back.green,     back.blue};
    EXPECT_EQ(got, (std::array<int, 6>{c.h, c.s, c.v, c.rOut, c.gOut, c.bOut}))
        << c.r << "," << c.g << "," << c.b;
  }
}

TEST(HsvTest, GreysTakeTheHueOriginAndComeBackExactly) {
  for (const int o : {0, 21, -21, 300, -32768, 32767}) {
    const auto origin = static_cast<std::int16_t>(o);
    for (int level = 0; level < 256; ++level) {
      const auto l = static_cast<std::uint8_t>(level);
      const Hsv hsv = rgbToHsv(l, l, l, origin);
      // The hue is compared at its full 16 bits: an origin such as 300 comes back unwrapped, and
      // only storedHue reduces it, to 44.
      ASSERT_EQ(hsv.hue, origin);
      ASSERT_EQ(hsv.saturation, 0);
      ASSERT_EQ(hsv.value, level);
      const Rgb back = hsvToRgb(storedHue(hsv.hue), 0, hsv.value);
      ASSERT_TRUE(back.red == l && back.green == l && back.blue == l) << level;
    }
  }
}

TEST(HsvTest, RaisedSaturationTurnsAGreyTowardsTheOrigin) {
  const Hsv grey = rgbToHsv(200, 200, 200, 21);
  // Hue 21 lies in sector 0, so red keeps the value 200, while green becomes 149 and blue 99.
  const Rgb tinted = hsvToRgb(storedHue(grey.hue), 128, grey.value);
  EXPECT_EQ(tinted.red, 200);
  EXPECT_GT(tinted.green, tinted.blue);  // between red and yellow
  EXPECT_LT(tinted.green, 200);
}

TEST(HsvTest, LastSectorIsShort) {
  // Hue 255 is 40 units into a sector of 43, so blue has fallen only to 255 - 255 * 40 / 43 = 18.
  // The step to hue 0 then drops it to 0 at once.
  const Rgb end = hsvToRgb(255, 255, 255);
  EXPECT_TRUE(end.red == 255 && end.green == 0 && end.blue == 18);
  const Rgb start = hsvToRgb(0, 255, 255);
  EXPECT_TRUE(start.red == 255 && start.green == 0 && start.blue == 0);
}

// Stored hues fall in six ranges, each with its own largest round-trip error.
std::size_t hueRange(std::uint8_t stored) {
  // Each end belongs to its own range: 42 gives range 0 and 43 gives range 1. Values above 214
  // pass all five ends and give range 5.
  const std::uint8_t ends[] = {42, 85, 128, 171, 214};
  std::size_t range = 0;
  // The test of range comes first, so the array is not read past its fifth element.
  while (range < 5 && stored > ends[range]) {
    ++range;
  }
  return range;
}

TEST(HsvTest, EveryColourComesBackWithinItsHueBound) {
  // Indexed by the stored hue, so a negative hue shares its entry with the positive one it wraps
  // onto: -43 and 213 both use entry 213.
  std::array<int, 256> worstByHue{};
  for (int r = 0; r < 256; ++r) {
    for (int g = 0; g < 256; ++g) {
      for (int b = 0; b < 256; ++b) {
        const Hsv hsv = rgbToHsv(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                 static_cast<std::uint8_t>(b), 0);
        const Rgb back = hsvToRgb(storedHue(hsv.hue), hsv.saturation, hsv.value);
        const int error =
            std::max({std::abs(back.red - r), std::abs(back.green - g), std::abs(back.blue - b)});
        const bool grey = r == g && g == b;
        // The conditional splits the whole test: a grey must return exactly and carry the origin
        // 0, and any other colour must have a hue within -43..214.
        if (grey ? error != 0 || hsv.hue != 0 : hsv.hue < -43 || hsv.hue > 214) {
          FAIL() << r << "," << g << "," << b << " hue " << hsv.hue << " error " << error;
        }
        int& w = worstByHue[storedHue(hsv.hue)];
        w = std::max(w, error);
      }
    }
  }
  std::array<int, 6> worst{};
  for (int h = 0; h < 256; ++h) {
    // A reference into the array, so the assignment below updates the maximum of that range in
    // place.
    int& w = worst[hueRange(static_cast<std::uint8_t>(h))];
    w = std::max(w, worstByHue[static_cast<std::size_t>(h)]);
  }
  // Hues 0-42, 43-85, 86-128, 129-171, 172-214, 215-255. Each bound is reached, so a
  // conversion that became more lossy, or more exact, shows here.
  EXPECT_EQ(worst, (std::array<int, 6>{6, 7, 12, 7, 12, 13}));
}

}  // namespace
}  // namespace kuv
