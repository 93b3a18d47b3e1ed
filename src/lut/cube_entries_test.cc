// The points of a .cube axis, the values written, and the mixing of the look around a point.
#include "lut/cube_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lut/look_table.h"

namespace kuv {
namespace {

TEST(CubeEntriesTest, AxisPointsFallOnOrBetweenLevels) {
  struct Case {
    int size;
    int index;
    std::uint8_t low;
    std::uint32_t weight;  // in 1 / (size - 1)
  };
  const Case cases[] = {{2, 0, 0, 0},     {2, 1, 255, 0}, {3, 1, 127, 1},    {33, 1, 7, 31},
                        {33, 32, 255, 0}, {65, 1, 3, 63}, {256, 200, 200, 0}};
  for (const Case& c : cases) {
    const AxisPoint point = axisPoint(c.index, c.size);
    EXPECT_EQ(point.low, c.low) << c.size << " " << c.index;
    EXPECT_EQ(point.weight, c.weight) << c.size << " " << c.index;
  }
  EXPECT_EQ(axisLevels(3), (std::vector<std::uint8_t>{0, 127, 128, 255}));
  EXPECT_EQ(axisLevels(256).size(), 256U);
  EXPECT_EQ(axisLevels(33).size(), 2U + 31U * 2U);
}

TEST(CubeEntriesTest, ValuesAreRoundedToSixDecimals) {
  struct Case {
    std::uint64_t numerator, denominator;
    const char* text;
  };
  const Case cases[] = {{0, 255, "0.000000"},    {255, 255, "1.000000"}, {1, 255, "0.003922"},
                        {128, 255, "0.501961"},  {1, 3, "0.333333"},     {2, 3, "0.666667"},
                        {1, 2000000, "0.000001"}};  // half a millionth rounds up
  for (const Case& c : cases) {
    EXPECT_EQ(cubeValue(c.numerator, c.denominator), c.text) << c.text;
  }
}

// The entries of the identity look: each the exact position of its point, whether it falls on
// a level or between two.
TEST(CubeEntriesTest, TheIdentityLookGivesTheExactPositions) {
  for (const int size : {2, 3, 5, 33}) {
    CubeEntries entries(size);
    const std::vector<std::uint8_t> levels = axisLevels(size);
    std::string lines;
    for (const std::uint8_t blue : levels) {
      lines += entries.take(identitySlice(levels, blue));
    }
    std::string expected;
    const auto steps = static_cast<std::uint64_t>(size - 1);
    for (std::uint64_t b = 0; b <= steps; ++b) {
      for (std::uint64_t g = 0; g <= steps; ++g) {
        for (std::uint64_t r = 0; r <= steps; ++r) {
          expected +=
              cubeValue(r, steps) + " " + cubeValue(g, steps) + " " + cubeValue(b, steps) + "\n";
        }
      }
    }
    EXPECT_EQ(lines, expected) << size;
  }
}

// A look that is no straight line: the entry between two levels is the mix of the look at
// both, by its distance from each.
TEST(CubeEntriesTest, AnEntryBetweenLevelsMixesTheLookAroundIt) {
  CubeEntries entries(3);  // points 0, 127.5, 255: levels 0, 127, 128, 255
  const std::vector<std::uint8_t> levels = axisLevels(3);
  std::string lines;
  for (const std::uint8_t blue : levels) {
    std::vector<std::uint8_t> slice = identitySlice(levels, blue);
    for (std::uint8_t& sample : slice) {
      sample = sample == 128 ? 200 : sample;  // the look moves 128 alone
    }
    lines += entries.take(slice);
  }
  // Entry (1, 0, 0): red halfway between 127 and 200.
  EXPECT_EQ(lines.substr(27, 27), cubeValue(327, 510) + " 0.000000 0.000000\n");
}

}  // namespace
}  // namespace kuv
