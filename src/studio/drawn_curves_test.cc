// Drawn curves as levels: straight lines exact, no overshoot, levels pinned against exact
// fractions, and the table file text read back by kuv's own reader.
#include "studio/drawn_curves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "files/table_files.h"
#include "files/text_reader.h"
#include "studio/studio_refusal.h"
#include "test_support.h"

namespace kuv::studio {
namespace {

std::string pointsText(const CurvePoints& points) {
  std::string text;
  for (const CurvePoint& point : points) {
    text += "(" + std::to_string(point.input) + "," + std::to_string(point.output) + ")";
  }
  return text;
}

TEST(DrawnCurvesTest, TwoPointsGiveTheStraightLineRoundedHalfUp) {
  const CurvePoints lines[] = {
      {{0, 0}, {255, 255}},   {{0, 255}, {255, 0}}, {{0, 0}, {255, 128}},
      {{64, 32}, {192, 224}}, {{0, 77}, {255, 77}}, {{10, 0}, {11, 255}},
  };
  for (const CurvePoints& points : lines) {
    const ChannelTable levels = curveLevels(points);
    const CurvePoint& from = points[0];
    const CurvePoint& to = points[1];
    for (int input = 0; input <= 255; ++input) {
      const int at = std::clamp(input, from.input, to.input) - from.input;
      // The line's exact value, rounded half up, by integer arithmetic of the test's own.
      const int run = to.input - from.input;
      const int twice = 2 * (from.output * run + (to.output - from.output) * at) + run;
      const int expected = twice >= 0 ? twice / (2 * run) : -((-twice + 2 * run - 1) / (2 * run));
      EXPECT_EQ(levels[static_cast<std::size_t>(input)], expected)
          << pointsText(points) << " at " << input;
    }
  }
}

TEST(DrawnCurvesTest, LevelsAreTheExactCubicRoundedHalfUp) {
  // Worked out with exact fractions, apart from the code.
  struct Case {
    CurvePoints points;
    std::vector<std::pair<int, int>> levels;  // input, level
  };
  const Case cases[] = {
      {{{0, 0}, {100, 50}, {255, 255}},
       {{1, 0},
        {20, 8},
        {50, 19},
        {64, 25},
        {80, 34},
        {128, 81},
        {150, 109},
        {200, 178},
        {230, 221},
        {250, 248}}},
      {{{0, 0}, {64, 16}, {192, 240}, {255, 255}},  // a steep S
       {{1, 0},
        {20, 3},
        {50, 8},
        {64, 16},
        {80, 34},
        {128, 129},
        {150, 177},
        {200, 245},
        {230, 252},
        {250, 254}}},
      {{{0, 0}, {40, 0}, {215, 255}, {255, 255}},  // clipped at both ends
       {{1, 0},
        {20, 0},
        {50, 2},
        {64, 13},
        {80, 34},
        {128, 129},
        {150, 176},
        {200, 250},
        {230, 255},
        {250, 255}}},
      {{{0, 30}, {128, 200}, {255, 60}},  // a peak
       {{1, 31},
        {20, 60},
        {50, 112},
        {64, 136},
        {80, 161},
        {128, 200},
        {150, 192},
        {200, 136},
        {230, 92},
        {250, 66}}},
  };
  for (const Case& c : cases) {
    const ChannelTable levels = curveLevels(c.points);
    for (const auto& [input, level] : c.levels) {
      EXPECT_EQ(levels[static_cast<std::size_t>(input)], level)
          << pointsText(c.points) << " at " << input;
    }
  }
}

TEST(DrawnCurvesTest, TheCurveMeetsEveryPointAndNeverOvershootsBetweenThem) {
  const CurvePoints curves[] = {
      {{0, 0}, {64, 16}, {192, 240}, {255, 255}},
      {{0, 0}, {1, 255}, {2, 0}, {3, 255}, {254, 0}, {255, 255}},  // the steepest zigzag
      {{0, 255}, {30, 250}, {31, 5}, {200, 0}, {255, 0}},
      {{0, 0}, {100, 0}, {101, 1}, {102, 254}, {103, 255}, {255, 255}},
      {{5, 200}, {6, 200}, {120, 10}, {121, 250}, {250, 251}},
      {{0, 0}, {2, 200}, {4, 210}, {250, 211}, {255, 255}},  // steep, then almost flat
  };
  for (const CurvePoints& points : curves) {
    const ChannelTable levels = curveLevels(points);
    for (std::size_t at = 0; at + 1 < points.size(); ++at) {
      const CurvePoint& from = points[at];
      const CurvePoint& to = points[at + 1];
      EXPECT_EQ(levels[static_cast<std::size_t>(from.input)], from.output) << pointsText(points);
      EXPECT_EQ(levels[static_cast<std::size_t>(to.input)], to.output) << pointsText(points);
      const int direction = to.output > from.output ? 1 : to.output < from.output ? -1 : 0;
      for (int input = from.input; input < to.input; ++input) {
        const int level = levels[static_cast<std::size_t>(input)];
        const int next = levels[static_cast<std::size_t>(input) + 1];
        EXPECT_GE((next - level) * direction, 0) << pointsText(points) << " at " << input;
        if (direction == 0) {
          EXPECT_EQ(next, level) << pointsText(points) << " at " << input;
        }
        EXPECT_GE(level, std::min(from.output, to.output)) << pointsText(points);
        EXPECT_LE(level, std::max(from.output, to.output)) << pointsText(points);
      }
    }
  }
}

TEST(DrawnCurvesTest, BadPointsAreRefused) {
  const CurvePoints cases[] = {
      {},
      {{0, 0}},
      {{0, 0}, {0, 255}},
      {{10, 0}, {5, 255}},
      {{0, 0}, {255, 256}},
      {{-1, 0}, {255, 255}},
      {{0, 0}, {256, 255}},
      {{0, -1}, {255, 255}},
  };
  for (const CurvePoints& points : cases) {
    EXPECT_THROW(checkCurvePoints(points, "r"), StudioRefusal) << pointsText(points);
    EXPECT_THROW(curveLevels(points), StudioRefusal) << pointsText(points);
  }
  CurvePoints every;
  for (int input = 0; input <= 255; ++input) {
    every.push_back({input, 255 - input});
  }
  checkCurvePoints(every, "r");
  every.push_back({255, 0});
  EXPECT_THROW(checkCurvePoints(every, "r"), StudioRefusal);
}

TEST(DrawnCurvesTest, KuvReadsTheTableFileAsTheLevelsItHolds) {
  const TableLevels cases[] = {
      levelsOf({CurvePoints{{0, 0}, {255, 255}}, {{0, 255}, {255, 0}}, {{0, 0}, {255, 0}}}),
      levelsOf({CurvePoints{{0, 0}, {64, 16}, {192, 240}, {255, 255}},
                {{0, 255}, {255, 255}},
                {{0, 0}, {40, 0}, {215, 255}, {255, 255}}}),
  };
  for (const TableLevels& levels : cases) {
    const std::string text = tableFileText(levels);
    EXPECT_EQ(text.substr(0, 11), "KUV_TABLE\r\n");
    // Sixteen levels a line, and nothing after the last.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 3 * 16);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    for (const PathRules* rules : {&kPosixRules, &kDosRules}) {
      TableLevels read{};
      TextReader reader(memoryFile(text), *rules, true);
      parseTransformTable(reader, "curve.tbl", read[0], read[1], read[2]);
      EXPECT_TRUE(read == levels);
    }
  }
}

}  // namespace
}  // namespace kuv::studio
