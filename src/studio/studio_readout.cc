// Readings of single pixels, before and after kuv's pipeline.
#include "studio/studio_readout.h"

#include <algorithm>
#include <map>
#include <string>

#include "colour/hsv.h"
#include "studio/studio_preview.h"
#include "studio/studio_refusal.h"

namespace kuv::studio {
namespace {

PixelReading readingOf(const std::uint8_t* rgb, std::int16_t hueOrigin) {
  const Hsv hsv = rgbToHsv(rgb[0], rgb[1], rgb[2], hueOrigin);
  return {rgb[0], rgb[1], rgb[2], hsv.hue, hsv.saturation, hsv.value};
}

// The output rows the points lie on, each computed once. Pre-smoothing reads every row from
// the top for any of them, so there one run up to the lowest row serves them all.
std::map<int, std::string> outputRows(const StudioPicture& picture, const LinePlan& plan,
                                      std::span<const PicturePoint> points) {
  std::map<int, std::string> rows;
  const std::size_t lineSize = std::size_t(picture.geometry.width) * 3;
  if (plan.mask.preSmooth) {
    const auto [lowest, highest] =
        std::minmax_element(points.begin(), points.end(),
                            [](const PicturePoint& a, const PicturePoint& b) { return a.y < b.y; });
    const RowsRun run =
        runPlanOnRows(plan, picture.pixels, picture.geometry, lowest->y, highest->y + 1);
    for (const PicturePoint& point : points) {
      rows.try_emplace(point.y,
                       run.bytes.substr(std::size_t(point.y - lowest->y) * lineSize, lineSize));
    }
    return rows;
  }
  for (const PicturePoint& point : points) {
    if (!rows.contains(point.y)) {
      rows.emplace(
          point.y,
          runPlanOnRows(plan, picture.pixels, picture.geometry, point.y, point.y + 1).bytes);
    }
  }
  return rows;
}

}  // namespace

void checkReadoutPoints(const StudioPicture& picture, std::span<const PicturePoint> points) {
  if (points.size() > kReadoutPoints) {
    throw StudioRefusal{400, "points: at most " + std::to_string(kReadoutPoints) + " points"};
  }
  for (const PicturePoint& point : points) {
    if (point.x < 0 || point.y < 0 || point.x >= picture.geometry.width ||
        point.y >= picture.geometry.height) {
      throw StudioRefusal{400, "points: " + std::to_string(point.x) + ", " +
                                   std::to_string(point.y) + " lies outside the picture's " +
                                   std::to_string(picture.geometry.width) + " x " +
                                   std::to_string(picture.geometry.height) + " pixels"};
    }
  }
}

Readout readPoints(const StudioPicture& picture, const std::optional<LinePlan>& plan,
                   std::span<const PicturePoint> points) {
  checkReadoutPoints(picture, points);
  Readout readout;
  readout.hueOrigin = plan ? plan->hueOrigin : std::int16_t{0};
  const std::map<int, std::string> rows =
      plan && !points.empty() ? outputRows(picture, *plan, points) : std::map<int, std::string>{};
  const std::size_t lineSize = std::size_t(picture.geometry.width) * 3;
  for (const PicturePoint& point : points) {
    const std::size_t column = std::size_t(point.x) * 3;
    PointReading reading{point,
                         readingOf(picture.pixels.data() + std::size_t(point.y) * lineSize + column,
                                   readout.hueOrigin),
                         std::nullopt};
    if (plan) {
      reading.after =
          readingOf(reinterpret_cast<const std::uint8_t*>(rows.at(point.y).data()) + column,
                    readout.hueOrigin);
    }
    readout.points.push_back(reading);
  }
  return readout;
}

}  // namespace kuv::studio
