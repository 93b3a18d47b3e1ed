// Tests of the divisor choice and of the rounding of coefficients to weights.
#include "colour/coefficient_sets.h"

#include <gtest/gtest.h>

#include <limits>

namespace kuv {
namespace {

// Pins down how makeCoefficientSet turns nine real coefficients and a magnitude M into integer
// weights over a power-of-two divisor. M picks the divisor as divisorFor does, each coefficient is
// multiplied by it and rounded, and the bias is rounded without scaling. A value that cannot be
// held gives an empty optional instead of a set. The tests are tables of cases that share no
// state.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

using Weights = std::array<std::int32_t, 9>;

// The expected divisor is the largest power of two from 1 to 128 whose product with M is at most
// 128, or 1 when there is none: 4.5 gives 16, since 16 * 4.5 = 72 but 32 * 4.5 = 144. Infinity and
// NaN also end at 1.
TEST(CoefficientSetsTest, DivisorHalvesAtEachPowerOfTwo) {
  struct Case {
    double m;
    std::int32_t d;
  };
  const Case cases[] = {
      {0, 128},  {0.5, 128}, {1, 128},   {1.0000001, 64}, {2, 64},   {2.0000001, 32}, {4, 32},
      {4.5, 16}, {8, 16},    {16, 8},    {32, 4},         {33, 2},   {64, 2},         {64.5, 1},
      {128, 1},  {1000, 1},  {1e300, 1}, {kInf, 1},       {kNan, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(divisorFor(c.m), c.d) << "M = " << c.m;
  }
}

TEST(CoefficientSetsTest, WeightsAreScaledAndRoundedAwayFromZero) {
  struct Case {
    std::array<double, 9> c;
    double m;
    std::int32_t d;
    Weights w;
  };
  const double third = 0.3333;
  // 0.114 * 128 = 14.592 becomes 15, and the exact halves 0.00390625 * 128 = 0.5 and its negative
  // become 1 and -1.
  const Case cases[] = {
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 1, 128, {128, 0, 0, 0, 128, 0, 0, 0, 128}},
      {{}, 0, 128, {}},
      {{0.299, 0.587, 0.114, 0.299, 0.587, 0.114, 0.299, 0.587, 0.114},
       1.0,
       128,
       {38, 75, 15, 38, 75, 15, 38, 75, 15}},
      {{third, third, third, third, third, third, third, third, third},
       0.9999,
       128,
       {43, 43, 43, 43, 43, 43, 43, 43, 43}},
      {{1.5, -0.5, 0, 0, 1, 0, 0, 0, 1}, 1.5, 64, {96, -32, 0, 0, 64, 0, 0, 0, 64}},
      {{0, -1, 0, -1, 4, -1, 0, -1, 0}, 4, 32, {0, -32, 0, -32, 128, -32, 0, -32, 0}},
      {{2, 0, 0, 0, 2, 0, 0, 0, 2}, 2, 64, {128, 0, 0, 0, 128, 0, 0, 0, 128}},
      {{0.00390625, -0.00390625, 0.0038, 0, 0, 0, 0, 0, 0}, 1, 128, {1, -1, 0}},
      // Large weights stay whole: no wrap at 16 bits.
      {{40000, -40000, 2147483647, -2147483648.0, 0, 0, 0, 0, 0},
       2147483648.0,
       1,
       {40000, -40000, 2147483647, -2147483647 - 1}},
  };
  for (const Case& c : cases) {
    const std::optional<CoefficientSet> set = makeCoefficientSet(c.c, c.m);
    // The set is dereferenced below, so an empty result has to end the test here.
    ASSERT_TRUE(set.has_value()) << "first coefficient " << c.c[0];
    EXPECT_EQ(set->divisor, c.d) << "first coefficient " << c.c[0];
    EXPECT_EQ(set->weights, c.w) << "first coefficient " << c.c[0];
    EXPECT_EQ(set->bias, 0);
  }
}

TEST(CoefficientSetsTest, OperatorBiasRoundsAwayFromZero) {
  struct Case {
    double bias;
    std::int32_t rounded;
  };
  const Case cases[] = {{2.5, 3}, {-2.5, -3}, {2.4, 2}, {32767, 32767}, {-32767, -32767}};
  const std::array<double, 9> ninths{0.111111, 0.111111, 0.111111, 0.111111, 0.111111,
                                     0.111111, 0.111111, 0.111111, 0.111111};
  for (const Case& c : cases) {
    const std::optional<CoefficientSet> set = makeCoefficientSet(ninths, 0.999999, c.bias);
    ASSERT_TRUE(set.has_value()) << c.bias;
    EXPECT_EQ(set->bias, c.rounded) << c.bias;
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(set->weights, (Weights{14, 14, 14, 14, 14, 14, 14, 14, 14}));
  }
}

TEST(CoefficientSetsTest, RefusesWhatCannotBeRoundedTo32Bits) {
  struct Case {
    double coefficient, m, bias;
  };
  // -2147483648.5 rounds to -2147483649, just below the range. The bias has a narrower limit than
  // the weights: 32767.5 is refused although 32767 is accepted.
  const Case cases[] = {
      {2147483647.5, 1e10, 0},                     // rounds up to 2^31
      {-2147483648.5, 1e10, 0}, {16777216, 1, 0},  // fits until scaled by 128
      {1e300, 1e300, 0},        {kInf, kInf, 0},  {kNan, 1, 0}, {0, 1, 32767.5}, {0, 1, kNan},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(makeCoefficientSet({0, 0, 0, 0, c.coefficient, 0, 0, 0, 0}, c.m, c.bias))
        << c.coefficient << " bias " << c.bias;
  }
}

}  // namespace
}  // namespace kuv
