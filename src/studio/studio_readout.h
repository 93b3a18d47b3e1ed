// The pixel readout: at points of the picture, the values before and after as kuv computes
// them (its line pipeline for the after, its own RGB to HSV conversion for both).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pipeline/line_pipeline.h"
#include "studio/studio_picture.h"

namespace kuv::studio {

// A request reads at most this many points: the one under the pointer and the pinned ones.
constexpr std::size_t kReadoutPoints = 64;

struct PicturePoint {
  int x = 0;  // 0..width-1, from the left
  int y = 0;  // 0..height-1, from the top
};

// R, G, B and kuv's H, S, V of one pixel.
struct PixelReading {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::int16_t hue = 0;  // -43..214 about the hue origin, as kuv's conversion gives it
  std::uint8_t saturation = 0;
  std::uint8_t value = 0;
};

struct PointReading {
  PicturePoint point;
  PixelReading before;
  std::optional<PixelReading> after;  // none while kuv refuses the settings
};

struct Readout {
  std::vector<PointReading> points;  // in the order asked
  std::int16_t hueOrigin = 0;        // of both H values; kuv's default when it refuses
  std::string refused;               // kuv's refusal of the settings, or ""
};

// Throws StudioRefusal 400 for more than kReadoutPoints points or one outside the picture.
void checkReadoutPoints(const StudioPicture& picture, std::span<const PicturePoint> points);

// The points of `picture` before, and after `plan` (none: no after) as kuv writes the whole
// picture: each row is computed with the context the plan needs (rows around it, or every row
// above with pre-smoothing), so a neighbourhood option reads as it does in kuv's output.
Readout readPoints(const StudioPicture& picture, const std::optional<LinePlan>& plan,
                   std::span<const PicturePoint> points);

}  // namespace kuv::studio
