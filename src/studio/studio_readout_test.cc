// The pixel readout against kuv's output of the whole picture.
#include "studio/studio_readout.h"

#include <gtest/gtest.h>

#include "colour/hsv.h"
#include "driver/run_driver.h"
#include "host/memory_streams.h"
#include "studio/studio_preview.h"
#include "studio/studio_refusal.h"

namespace kuv::studio {
namespace {

LinePlan planOf(const std::vector<std::string>& words) {
  std::vector<std::string> all = words;
  all.insert(all.end(), {"in", "out"});
  CapturedOutput console;
  return loadLinePlan(readRunWords(all, console.file()), console.file());
}

// A picture of odd size with greys among its colours (their hue is the origin's).
StudioPicture testPicture() {
  StudioPicture picture;
  picture.geometry = {37, 23};
  std::uint32_t state = 99;
  for (int at = 0; at < 37 * 23; ++at) {
    state = state * 1103515245U + 12345U;
    const auto level = static_cast<std::uint8_t>(state >> 24);
    if (at % 7 == 0) {
      picture.pixels.insert(picture.pixels.end(), {level, level, level});
    } else {
      picture.pixels.insert(picture.pixels.end(), {level, static_cast<std::uint8_t>(state >> 16),
                                                   static_cast<std::uint8_t>(state >> 8)});
    }
  }
  return picture;
}

void expectReads(const PixelReading& reading, const std::uint8_t* rgb, std::int16_t origin,
                 const std::string& where) {
  const Hsv hsv = rgbToHsv(rgb[0], rgb[1], rgb[2], origin);
  EXPECT_EQ(std::vector<int>({reading.red, reading.green, reading.blue, reading.hue,
                              reading.saturation, reading.value}),
            std::vector<int>({rgb[0], rgb[1], rgb[2], hsv.hue, hsv.saturation, hsv.value}))
      << where;
}

TEST(StudioReadoutTest, EachPointReadsAsKuvWritesTheWholePicture) {
  const StudioPicture picture = testPicture();
  // Corners and edges (where a neighbourhood is cut), greys, two points on one row, one twice.
  const std::vector<PicturePoint> points = {{0, 0},   {36, 22}, {0, 22},  {36, 0}, {7, 0},
                                            {18, 11}, {3, 11},  {18, 11}, {14, 5}};
  const std::vector<std::vector<std::string>> settings = {{},
                                                          {"-gv1.4", "-as1.3"},
                                                          {"-ch40", "-bh30"},
                                                          {"-z5"},
                                                          {"-z3", "-f"},
                                                          {"-f", "-a1.2"},
                                                          {"-b-40", "-qv8"}};
  for (const auto& words : settings) {
    const LinePlan plan = planOf(words);
    const std::string whole = runPlan(plan, picture.pixels, picture.geometry);
    const Readout readout = readPoints(picture, plan, points);
    ASSERT_EQ(readout.points.size(), points.size());
    EXPECT_EQ(readout.hueOrigin, plan.hueOrigin);
    EXPECT_EQ(readout.refused, "");
    for (std::size_t i = 0; i < points.size(); ++i) {
      const PointReading& reading = readout.points[i];
      const std::size_t at = (std::size_t(points[i].y) * 37 + std::size_t(points[i].x)) * 3;
      const std::string where = (words.empty() ? "(none)" : words[0]) + " at " +
                                std::to_string(points[i].x) + "," + std::to_string(points[i].y);
      EXPECT_EQ(reading.point.x, points[i].x);
      EXPECT_EQ(reading.point.y, points[i].y);
      expectReads(reading.before, picture.pixels.data() + at, plan.hueOrigin, where);
      ASSERT_TRUE(reading.after) << where;
      expectReads(*reading.after, reinterpret_cast<const std::uint8_t*>(whole.data()) + at,
                  plan.hueOrigin, where);
    }
  }
}

TEST(StudioReadoutTest, WithoutAPlanOnlyTheBeforeIsRead) {
  const StudioPicture picture = testPicture();
  const Readout readout = readPoints(picture, std::nullopt, std::vector<PicturePoint>{{2, 3}});
  ASSERT_EQ(readout.points.size(), 1U);
  EXPECT_FALSE(readout.points[0].after);
  expectReads(readout.points[0].before, picture.pixels.data() + (std::size_t{3} * 37 + 2) * 3, 0,
              "2,3");
  EXPECT_TRUE(readPoints(picture, planOf({"-z5"}), {}).points.empty());
}

TEST(StudioReadoutTest, PointsOutsideThePictureOrTooManyAreRefused) {
  const StudioPicture picture = testPicture();
  const std::vector<std::vector<PicturePoint>> refused = {
      {{37, 0}},
      {{0, 23}},
      {{-1, 4}},
      {{4, -1}},
      std::vector<PicturePoint>(kReadoutPoints + 1, PicturePoint{1, 1})};
  for (const auto& points : refused) {
    try {
      readPoints(picture, std::nullopt, points);
      ADD_FAILURE() << "read " << points.size() << " points from " << points[0].x << ","
                    << points[0].y;
    } catch (const StudioRefusal& refusal) {
      EXPECT_EQ(refusal.status, 400);
    }
  }
  EXPECT_EQ(readPoints(picture, std::nullopt,
                       std::vector<PicturePoint>(kReadoutPoints, PicturePoint{36, 22}))
                .points.size(),
            kReadoutPoints);
}

}  // namespace
}  // namespace kuv::studio
