// Rank network, exact operator, in-place smoothing, and the grey-image examples end to end.
#include "pipeline/mask_operations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "reference_pipeline.h"

namespace kuv {
namespace {

using Grid = std::vector<std::vector<int>>;

// Descending bubble sort over positions 1..9, as the rank is defined.
Neighbourhood bubbleSorted(Neighbourhood v) {
  // Each pass sinks the smallest of v[0] to v[i] into v[i]. The index is unsigned, so the loop has
  // to end at 1: a condition of i >= 0 would hold for ever.
  for (std::size_t i = 8; i >= 1; --i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (v[j + 1] > v[j]) {
        std::swap(v[j], v[j + 1]);
      }
    }
  }
  return v;
}

void expectRanksLikeBubbleSort(const Neighbourhood& values) {
  const Neighbourhood sorted = bubbleSorted(values);
  for (int rank = 1; rank <= 9; ++rank) {
    // A failed ASSERT returns from this helper only, so the calling test goes on with its next
    // input.
    ASSERT_EQ(selectRank(values, rank), sorted[std::size_t(rank - 1)]) << "rank " << rank;
  }
}

TEST(MaskOperationsTest, RankSelectionSortsEveryZeroOneInput) {
  // A comparator network that sorts all 512 inputs of 0 and 1 sorts every input.
  for (unsigned bits = 0; bits < 512; ++bits) {
    Neighbourhood values{};
    for (std::size_t k = 0; k < 9; ++k) {
      // Bit k becomes the value at position k, so the 512 numbers give each pattern of zeros and
      // ones once.
      values[k] = std::uint8_t((bits >> k) & 1);
    }
    expectRanksLikeBubbleSort(values);
  }
}

TEST(MaskOperationsTest, RankSelectionAgreesWithBubbleSort) {
  // The fixed seed gives the same samples on every run.
  std::mt19937 random(2024);
  for (int sample = 0; sample < 400000; ++sample) {
    const unsigned spread = (sample % 2 == 0) ? 256 : 4;  // many ties in every other sample
    Neighbourhood values{};
    for (std::uint8_t& value : values) {
      value = std::uint8_t(random() % spread);
    }
    expectRanksLikeBubbleSort(values);
  }
}

TEST(MaskOperationsTest, OperatorIsExactThenClamped) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // With every value at 255, the sums reach the largest magnitude the weights allow.
  const Neighbourhood all255{255, 255, 255, 255, 255, 255, 255, 255, 255};
  const Neighbourhood aboveLit{0, 255, 0, 0, 0, 0, 0, 0, 0};
  const Neighbourhood centre200{0, 0, 0, 0, 200, 0, 0, 0, 0};
  const Neighbourhood centre100{0, 0, 0, 0, 100, 0, 0, 0, 0};
  const Neighbourhood firstOne{1, 0, 0, 0, 0, 0, 0, 0, 0};
  const CoefficientSet average{{14, 14, 14, 14, 14, 14, 14, 14, 14}, 128, 0};
  const CoefficientSet edges{{0, -32, 0, -32, 128, -32, 0, -32, 0}, 32, 0};
  // A centre of 200 gives 200 * 200 = 40000, more than a signed 16-bit sum can hold.
  const CoefficientSet large{{0, 0, 0, 0, 200, 0, 0, 0, 0}, 1, 0};
  // The weight and the divisor cancel, so the result is the centre value minus 150.
  const CoefficientSet unit{{0, 0, 0, 0, 128, 0, 0, 0, 0}, 128, -150};
  struct Case {
    const char* name;
    Neighbourhood values;
    CoefficientSet set;
    // The default lets a case leave out this field; those without it run with the absolute value
    // off.
    bool absolute = false;  // -w
    int expected;
  };
  // The pairs with and without -w show the order of the steps. For a centre of 100 and a bias of
  // -150 the quotient is -50, clamped to 0 or turned into 50; taking the absolute value before the
  // bias would give 0 both times. A set written as {-100} has zeros for its other eight weights.
  const Case cases[] = {
      {.name = "average of 255", .values = all255, .set = average, .expected = 251},  // 32130 / 128
      {.name = "edge, negative",
       .values = aboveLit,
       .set = edges,
       .expected = 0},  // -8160 / 32 = -255
      {.name = "edge, -w", .values = aboveLit, .set = edges, .absolute = true, .expected = 255},
      {.name = "truncates toward zero",
       .values = firstOne,
       .set = {{-100}, 32, 10},
       .expected = 7},  // -3 + 10
      {.name = "truncates toward zero, -w",
       .values = firstOne,
       .set = {{-100}, 32, 0},
       .absolute = true,
       .expected = 3},
      {.name = "40000 saturates",
       .values = centre200,
       .set = large,
       .expected = 255},  // wrapped to black in 16 bits
      {.name = "40000 saturates, -w",
       .values = centre200,
       .set = large,
       .absolute = true,
       .expected = 255},
      {.name = "bias before absolute",
       .values = centre100,
       .set = unit,
       .expected = 0},  // 100 - 150
      {.name = "bias before absolute, -w",
       .values = centre100,
       .set = unit,
       .absolute = true,
       .expected = 50},
      {.name = "largest weights",
       .values = all255,
       .set = {{kMax, kMax, kMax, kMax, kMax, kMax, kMax, kMax, kMax}, 1, 0},
       .expected = 255},
      {.name = "smallest weights",
       .values = all255,
       .set = {{kMin, kMin, kMin, kMin, kMin, kMin, kMin, kMin, kMin}, 1, 32767},
       .expected = 0},
      {.name = "smallest weights, -w",
       .values = all255,
       .set = {{kMin, kMin, kMin, kMin, kMin, kMin, kMin, kMin, kMin}, 1, 0},
       .absolute = true,
       .expected = 255},
  };
  for (const Case& c : cases) {
    // The result is widened to int so that a failure prints a number and not a character.
    EXPECT_EQ(int{applyOperator(c.values, c.set, c.absolute)}, c.expected) << c.name;
  }
}

TEST(MaskOperationsTest, SmoothingRewritesBelowInPlace) {
  // The above line takes no part in smoothing; it is here because the ring needs three lines.
  PlaneLine above{9, 9, 9, 9, 9};
  PlaneLine current{100, 100, 200, 40, 40};
  PlaneLine below{0, 8, 255, 255, 255};
  PlaneRing ring{&above, &current, &below};
  // Traced: (100 + 200 + 8 + 255) / 4 = 140, then (200 + 40 + 140 + 255) / 4 = 158, then (40 + 40
  // + 158 + 255) / 4 = 123. The 140 and the 158 feed the step after them.
  for (int x = 0; x < 3; ++x) {
    smoothBelow(ring, x);
  }
  // Each step reads the value written by the one before; the right edge is
  // rewritten too, columns -1 and 0 never.
  EXPECT_EQ(below, (PlaneLine{0, 8, 140, 158, 123}));
  // Smoothing reads the current line but must leave it unchanged.
  EXPECT_EQ(current, (PlaneLine{100, 100, 200, 40, 40}));
}

TEST(MaskOperationsTest, MaskValueCombinesAsSettled) {
  // This operator returns the lower-right value as it is, which for column 0 is the very element
  // that smoothing rewrites.
  const CoefficientSet belowRight{{0, 0, 0, 0, 0, 0, 0, 0, 128}, 128, 0};
  struct Case {
    const char* name;
    MaskSettings settings;
    int expected;
  };
  // The settings are listed as smoothing, rank selection, rank, operator, absolute value. Without
  // smoothing the three largest values are all 200, so rank 3 gives 200; smoothing turns one of
  // them into 100, which is then the third largest. With neither rank nor operator the centre
  // value 3 comes back, smoothed or not, because only the below line changes.
  const Case cases[] = {
      {"none", {}, 3},
      {"-w alone", {false, false, 5, false, true}, 3},
      {"rank 3", {false, true, 3, false, false}, 200},
      {"rank 3 -w", {false, true, 3, false, true}, 200},
      {"rank wins over operator", {false, true, 3, true, false}, 200},
      {"smooth alone", {true, false, 5, false, false}, 3},
      {"smooth, rank 3 sees the rewrite", {true, true, 3, false, false}, 100},
      {"operator", {false, false, 5, true, false}, 200},
      {"smooth, operator sees the rewrite", {true, false, 5, true, false}, 100},
  };
  for (const Case& c : cases) {
    // The lines are built anew for each case, since a smoothing case changes its below line.
    PlaneLine above{0, 0, 0, 0};
    PlaneLine current{0, 3, 0, 0};  // (3 + 0 + 200 + 200) / 4 = 100
    PlaneLine below{200, 200, 200, 200};
    PlaneRing ring{&above, &current, &below};
    EXPECT_EQ(int{maskValue(ring, 0, c.settings, belowRight)}, c.expected) << c.name;
  }
}

// A grey image through the pipeline (checked against the reference); the V of each pixel.
Grid filterGrey(const Grid& values, const LinePlan& plan) {
  // The grid needs at least one row, and rows of equal length, as the first row sets the width for
  // all.
  const int height = int(values.size());
  const int width = int(values[0].size());
  std::string image;
  for (const auto& row : values) {
    for (int v : row) {
      // Each value is written three times, once per channel, which makes the pixel grey.
      image.append(3, char(v));
    }
  }
  const ImageGeometry geometry{std::int16_t(width), std::int16_t(height)};
  const StreamedRun run = streamImage(image, geometry, plan);
  // Every image that passes through here is also compared with the reference, so the tests below
  // check more than the values they list.
  EXPECT_EQ(run.output, asText(referenceFilter(asBytes(image), geometry, plan)));
  Grid out(static_cast<std::size_t>(height), std::vector<int>(static_cast<std::size_t>(width)));
  for (std::size_t at = 0; at + 2 < run.output.size(); at += 3) {
    // Grey input has to stay grey, otherwise one channel could not stand for the whole pixel.
    EXPECT_TRUE(run.output[at] == run.output[at + 1] && run.output[at] == run.output[at + 2]);
    // Byte offset 21 at width 6 is pixel 7, so row 1, column 1. The cast to an unsigned byte keeps
    // values above 127 from turning negative where char is signed.
    out[at / 3 / std::size_t(width)][at / 3 % std::size_t(width)] = std::uint8_t(run.output[at]);
  }
  return out;
}

LinePlan maskPlan(MaskSettings mask, CoefficientSet operatorSet = {}) {
  LinePlan plan;
  plan.needHsv = true;
  plan.mask = mask;
  plan.operatorSet = operatorSet;
  return plan;
}

const Grid kDot{{0, 0, 0, 0, 0, 0},
                {0, 255, 0, 0, 0, 0},
                {0, 0, 0, 0, 0, 0},
                {0, 0, 0, 0, 0, 0},
                {0, 0, 0, 0, 0, 0}};

TEST(MaskOperationsTest, SmoothingSpreadsTowardsTheLowerRight) {
  // The dot's row comes from (0 + 0 + 0 + 255) / 4 = 63, then 63 / 4 = 15, then 15 / 4 = 3. In the
  // next row the second value is (63 + 15 + 15 + 0) / 4 = 23. Each step rounds down, so the total
  // brightness shrinks.
  const Grid expected{{0, 0, 0, 0, 0, 0},
                      {0, 63, 15, 3, 0, 0},
                      {0, 15, 23, 10, 3, 0},
                      {0, 3, 10, 10, 5, 2},
                      {0, 0, 3, 5, 5, 3}};
  EXPECT_EQ(filterGrey(kDot, maskPlan({.preSmooth = true})), expected);
}

TEST(MaskOperationsTest, RanksOfADot) {
  const Grid black(5, std::vector<int>(6, 0));
  Grid spread = black;
  // The maximum lights each pixel that has the dot among its nine, which is the 3 x 3 block around
  // row 1, column 1.
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      spread[r][c] = 255;
    }
  }
  EXPECT_EQ(filterGrey(kDot, maskPlan({.rankSelect = true, .rank = 1})), spread);
  // One lit value among nine is the largest only, so the median and the minimum are both 0.
  EXPECT_EQ(filterGrey(kDot, maskPlan({.rankSelect = true, .rank = 5})), black);
  EXPECT_EQ(filterGrey(kDot, maskPlan({.rankSelect = true, .rank = 9})), black);
  // The corner sees only itself, its right, lower and lower-right neighbours.
  const Grid corner{{0, 0, 0}, {0, 90, 0}, {0, 0, 0}};
  EXPECT_EQ(filterGrey(corner, maskPlan({.rankSelect = true, .rank = 1}))[0][0], 90);
}

TEST(MaskOperationsTest, UniformImagesStayUniform) {
  // Four times 137 divided by 4 is 137 again, so the rounding down loses nothing here, and nine
  // equal values give 137 for every rank.
  const Grid uniform(4, std::vector<int>(5, 137));
  EXPECT_EQ(filterGrey(uniform, maskPlan({.preSmooth = true})), uniform);
  for (int rank = 1; rank <= 9; ++rank) {
    EXPECT_EQ(filterGrey(uniform, maskPlan({.preSmooth = true, .rankSelect = true, .rank = rank})),
              uniform)
        << rank;
  }
}

TEST(MaskOperationsTest, OperatorOnGreyImages) {
  const CoefficientSet average{{14, 14, 14, 14, 14, 14, 14, 14, 14}, 128, 0};
  // The nine weights add up to 126, not 128, so white comes out slightly darker: 126 * 255 / 128 =
  // 251.
  EXPECT_EQ(filterGrey(Grid(3, std::vector<int>(4, 255)), maskPlan({.useOperator = true}, average)),
            Grid(3, std::vector<int>(4, 251)));
  const CoefficientSet edges{{0, -32, 0, -32, 128, -32, 0, -32, 0}, 32, 0};
  const Grid aboveLit{{0, 255, 0}, {0, 0, 0}, {0, 0, 0}};
  // The centre pixel has the lit one directly above it: -32 * 255 / 32 = -255, which is clamped to
  // 0, or becomes 255 with the absolute value.
  EXPECT_EQ(filterGrey(aboveLit, maskPlan({.useOperator = true}, edges))[1][1], 0);
  EXPECT_EQ(
      filterGrey(aboveLit, maskPlan({.useOperator = true, .absoluteOperator = true}, edges))[1][1],
      255);
  const CoefficientSet large{{0, 0, 0, 0, 200, 0, 0, 0, 0}, 1, 0};
  const Grid grey200(2, std::vector<int>(2, 200));
  const Grid white(2, std::vector<int>(2, 255));
  EXPECT_EQ(filterGrey(grey200, maskPlan({.useOperator = true}, large)), white);
  EXPECT_EQ(filterGrey(grey200, maskPlan({.useOperator = true, .absoluteOperator = true}, large)),
            white);
  // -w without the operator leaves the image as it is.
  EXPECT_EQ(filterGrey(kDot, maskPlan({.absoluteOperator = true})), kDot);
}

}  // namespace
}  // namespace kuv
