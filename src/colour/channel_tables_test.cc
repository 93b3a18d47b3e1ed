// Tests of the channel lookup tables: value, gamma, quantisation and hue corrections.
#include "colour/channel_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

namespace kuv {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kThirtyDegrees = 30.0 * 256.0 / 360.0;

// Hue stays the identity here because the origins' fraction of a third is too small to change the
// final rounding: 100 is 79 from 21, and 79 + 21.333 rounds back to 100. A fraction of one half
// would not pass, as -21.5 shows in the hue cases below.
TEST(ChannelTablesTest, DefaultsKeepEveryTableTheIdentity) {
  for (const double origin : {0.0, kThirtyDegrees, -kThirtyDegrees}) {
    ChannelTables tables = identityTables();
    ChannelCorrections corrections;
    corrections.hueOriginReal = origin;
    buildChannelTables(tables, corrections);
    // Starts at 1 because slot 0 belongs to no channel and buildChannelTables leaves it alone.
    for (std::size_t c = 1; c <= 6; ++c) {
      for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(tables[c][static_cast<std::size_t>(i)], i)
            << "channel " << c << " origin " << origin;
      }
    }
  }
}

// The pipeline leaves out the lookups of an identity table, so one changed entry must count.
TEST(ChannelTablesTest, IdentityIsToldFromAnyChangedEntry) {
  const ChannelTable identity = identityTables()[kRed];
  EXPECT_TRUE(isIdentity(identity));
  for (const std::size_t changed : {0u, 1u, 128u, 255u}) {
    ChannelTable table = identity;
    // Flipping the lowest bit gives a value that differs from the index and still fits a byte,
    // even at 255, which becomes 254.
    table[changed] = static_cast<std::uint8_t>(changed ^ 1);
    EXPECT_FALSE(isIdentity(table)) << changed;
  }
}

// The cases sit on both sides of the limits: 1.5 * 13 - 20 is -0.5 and gives 0, 15 gives 2.5 and
// so 3, and 183 gives 254.5 and so 255.
TEST(ChannelTablesTest, LinearStepClampsAndRoundsHalvesUp) {
  struct Case {
    double a, b;
    int v, out;
  };
  const Case cases[] = {
      {0.5, 0, 1, 1},       {0.5, 0, 3, 2},       {0.5, 0, 5, 3},    {0.5, 0, 255, 128},
      {1.5, -20, 13, 0},    {1.5, -20, 14, 1},    {1.5, -20, 15, 3}, {1.5, -20, 100, 130},
      {1.5, -20, 183, 255}, {1.5, -20, 255, 255}, {-1, 255, 0, 255}, {-1, 255, 100, 155},
      {-1, 255, 255, 0},    {1, -0.5, 1, 1},      {1, -0.5, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(correctValue(c.v, 1, c.a, c.b), c.out) << c.v << " * " << c.a << " + " << c.b;
  }
}

// The curve is 255 * (v / 255)^(1 / g), so 2.2 brightens and 0.5 squares: 64 * 64 / 255 is about
// 16.06, hence 16. An input of 0 returns before the logarithm is taken.
TEST(ChannelTablesTest, GammaCurves) {
  struct Case {
    double g;
    int v, out;
  };
  const Case cases[] = {
      {2.2, 0, 0},     {2.2, 1, 21},    {2.2, 2, 28},    {2.2, 10, 59},
      {2.2, 64, 136},  {2.2, 128, 186}, {2.2, 200, 228}, {2.2, 254, 255},
      {2.2, 255, 255}, {0.5, 1, 0},     {0.5, 2, 0},     {0.5, 10, 0},
      {0.5, 64, 16},   {0.5, 128, 64},  {0.5, 200, 157}, {0.5, 254, 253},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(correctValue(c.v, c.g, 1, 0), c.out) << c.v << " gamma " << c.g;
  }
  // Only a gamma of exactly 1 skips the curve: a hair below 1 pulls the half 2.5 under it.
  EXPECT_EQ(correctValue(5, 1, 0.5, 0), 3);
  EXPECT_EQ(correctValue(5, 1 - 1e-12, 0.5, 0), 2);
}

TEST(ChannelTablesTest, OutOfRangeSumsAreDefined) {
  // Huge or non-finite terms must clamp, never reach a conversion.
  EXPECT_EQ(correctValue(1, 1, 1e300, 1e300), 255);
  // The clamp comes before the curve, so infinity enters it as 255, where the logarithm is 0 and
  // any finite gamma gives 255 back.
  EXPECT_EQ(correctValue(1, 2.2, kInf, 0), 255);
  EXPECT_EQ(correctValue(1, 1, -kInf, 0), 0);
  EXPECT_EQ(correctValue(0, 1, kInf, 0), 0);  // 0 * inf is not a number
  EXPECT_EQ(correctValue(5, 1, kInf, -kInf), 0);
  EXPECT_EQ(correctValue(5, 1, kNan, 0), 0);
  // A NaN gamma passes both early returns, since comparisons with it are false, and becomes 0 only
  // in roundToByte.
  EXPECT_EQ(correctValue(5, kNan, 1, 0), 0);
}

// Both divisions truncate. With 4 levels, 64 * 4 / 256 is level 1 and 255 / 3 makes it 85, while
// 63 is still level 0; with 3 levels the middle one is 127, not 128.
TEST(ChannelTablesTest, QuantisationSpreadsLevelsOverTheFullRange) {
  struct Case {
    int q, v, out;
  };
  const Case cases[] = {
      {2, 0, 0},       {2, 127, 0},     {2, 128, 255},   {2, 255, 255}, {3, 0, 0},
      {3, 100, 127},   {3, 255, 255},   {4, 63, 0},      {4, 64, 85},   {4, 127, 85},
      {4, 128, 170},   {4, 191, 170},   {4, 192, 255},   {255, 1, 0},   {255, 2, 1},
      {255, 128, 127}, {255, 254, 253}, {255, 255, 255}, {256, 77, 77},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quantiseValue(static_cast<std::uint8_t>(c.v), c.q), c.out)
        << c.v << " in " << c.q << " levels";
  }
  for (int v = 0; v < 256; ++v) {
    ASSERT_EQ(quantiseValue(static_cast<std::uint8_t>(v), 256), v);
  }
}

// Traced for slope 0.5 and v = 100: the distance from 21 is 79, half of it rounds to 40, and 40 +
// 21.333 gives 61. From 149 on the distance is negative, starting at -128, so the result jumps to
// 192 + 21.333, or 213.
TEST(ChannelTablesTest, HueTurnsAroundTheRoundedOriginAndAddsTheRealOneBack) {
  struct Case {
    double a, b, o;
    int v, out;
  };
  const Case cases[] = {
      {0.5, 0, kThirtyDegrees, 0, 10},
      {0.5, 0, kThirtyDegrees, 21, 21},
      {0.5, 0, kThirtyDegrees, 22, 22},
      {0.5, 0, kThirtyDegrees, 100, 61},
      {0.5, 0, kThirtyDegrees, 149, 213},
      {0.5, 0, kThirtyDegrees, 150, 213},
      {0.5, 0, kThirtyDegrees, 151, 214},
      {0.5, 0, kThirtyDegrees, 255, 10},
      {0, 64, 0, 0, 64},
      {0, 64, 0, 200, 64},
      {2, 0, 0, 64, 128},
      {2, 0, 0, 128, 0},
      {2, 0, 0, 192, 128},
      {2, 0, 0, 255, 254},
      {1, 0, -kThirtyDegrees, 0, 0},
      {1, -10, 0, 5, 251},
      // The origin -21.5 rounds to -22, but the real origin comes back: 52 - 21.5 gives 31.
      {1, 0, -21.5, 30, 31},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(correctHue(static_cast<std::uint8_t>(c.v), c.a, c.b, c.o, 256), c.out)
        << c.v << " slope " << c.a << " bias " << c.b << " origin " << c.o;
  }
}

TEST(ChannelTablesTest, HueLevelsAreCountedFromTheOrigin) {
  struct Case {
    double o;
    std::set<int> values;
  };
  // The six points are 256 * n / 6 cut to whole numbers, then moved by the origin: 42 + 21.333
  // gives 63.
  const Case cases[] = {{0, {0, 42, 85, 128, 170, 213}},
                        {kThirtyDegrees, {21, 63, 106, 149, 191, 234}}};
  for (const Case& c : cases) {
    std::set<int> seen;
    for (int v = 0; v < 256; ++v) {
      seen.insert(correctHue(static_cast<std::uint8_t>(v), 1, 0, c.o, 6));
    }
    EXPECT_EQ(seen, c.values) << "origin " << c.o;
  }
}

TEST(ChannelTablesTest, HugeHueTermsWrapInsteadOfOverflowing) {
  // 2^40 is a whole number of turns; so is 1e300, a multiple of 256 as a double.
  EXPECT_EQ(correctHue(10, 1, 1099511627776.0, 0, 256), 10);
  // The sum is 7 - 2^40, which a double holds exactly; its negative remainder -249 is lifted by
  // 256 to 7.
  EXPECT_EQ(correctHue(10, 1, -1099511627779.0, 0, 256), 7);
  EXPECT_EQ(correctHue(1, 1e300, 0, 0, 256), 0);
  EXPECT_EQ(correctHue(1, 3e9, 5, 0, 256), 5);  // 3,000,000,005 is past 32 bits
  // Non-finite turns land on the origin.
  EXPECT_EQ(correctHue(1, kInf, 0, 0, 256), 0);
  // Hue 0 lies 21 below the origin, so the turn is minus infinity; it counts as 0 and only the
  // origin is left.
  EXPECT_EQ(correctHue(0, kInf, 0, kThirtyDegrees, 256), 21);
  EXPECT_EQ(correctHue(7, 1, kNan, 0, 256), 0);
}

TEST(ChannelTablesTest, CorrectionsComposeWithLoadedTables) {
  ChannelTables tables = identityTables();
  // A constant table shows that the correction takes the table's entry, not its index, as input:
  // every red entry becomes 2 * 100.
  tables[kRed].fill(100);
  ChannelCorrections corrections;
  for (const ChannelId c : {kRed, kGreen, kBlue}) {
    corrections.slope[static_cast<std::size_t>(c)] = 2;
  }
  corrections.slope[kSaturation] = 2;
  // Slope must act before the levels: snapping 40 first would give 0, and doubling that would stay
  // 0.
  corrections.levels[kSaturation] = 4;
  buildChannelTables(tables, corrections);
  for (int i = 0; i < 256; ++i) {
    const auto index = static_cast<std::size_t>(i);
    ASSERT_EQ(tables[kRed][index], 200);
    ASSERT_EQ(tables[kGreen][index], std::min(2 * i, 255));
    ASSERT_EQ(tables[kHue][index], i);
    ASSERT_EQ(tables[kValue][index], i);
  }
  // 40 doubles to 80, which falls in the second of four levels.
  EXPECT_EQ(tables[kSaturation][40], 85);
}

// The tables of channels whose corrections give every entry back are left as they are: the
// same bytes as correcting each entry, for corrections at and beside the identity.
TEST(ChannelTablesTest, LeftTablesAreTheCorrectedOnes) {
  struct Case {
    double slope;
    double bias;
    double gamma;
    std::int16_t levels;
    double origin;
  };
  const Case cases[] = {
      {1, 0, 1, 256, 0},      {1, 0, 1, 256, 21},          {1, 0, 1, 256, -21},
      {1, 0, 1, 256, 21.5},   {1, 0, 1, 256, -21.5},       {1, 0, 1, 256, kThirtyDegrees},
      {1, 0, 1, 256, 0x1p31}, {1, 0, 1, 256, -0x1p31 - 1}, {1, 0, 1, 256, 1e300},
      {1, 0, 1, 256, kNan},   {1, 0, 1, 256, kInf},        {1, 0, 1, 300, 0},
      {1, 0, 1, 255, 0},      {1, 0, 1.0000001, 256, 0},   {1.0000001, 0, 1, 256, 0},
      {1, -0.4, 1, 256, 0},   {1, 0.5, 1, 256, 0},         {-1, 0, 1, 256, 0},
  };
  ChannelTable loaded{};
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    loaded[i] = static_cast<std::uint8_t>((i * 73 + 5) % 256);  // every value once, shuffled
  }
  for (const Case& c : cases) {
    ChannelCorrections corrections;
    corrections.slope.fill(c.slope);
    corrections.bias.fill(c.bias);
    corrections.gamma.fill(c.gamma);
    corrections.levels.fill(c.levels);
    corrections.hueOriginReal = c.origin;
    ChannelTables tables;
    tables.fill(loaded);
    buildChannelTables(tables, corrections);
    for (std::size_t i = 0; i < loaded.size(); ++i) {
      const std::uint8_t v = loaded[i];
      ASSERT_EQ(tables[kHue][i], correctHue(v, c.slope, c.bias, c.origin, c.levels))
          << c.slope << " " << c.bias << " " << c.levels << " " << c.origin << " at " << i;
      ASSERT_EQ(tables[kValue][i],
                quantiseValue(correctValue(v, c.gamma, c.slope, c.bias), c.levels))
          << c.slope << " " << c.bias << " " << c.gamma << " " << c.levels << " at " << i;
    }
  }
}

}  // namespace
}  // namespace kuv
