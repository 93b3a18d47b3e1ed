// Drawn curves as levels: a cubic between each two points with slopes limited so that it never
// overshoots, computed in integers, and the table file text of three of them.
#include "studio/drawn_curves.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "studio/studio_refusal.h"

namespace kuv::studio {
namespace {

// A slope as the fraction rise / run, run > 0.
struct Slope {
  std::int64_t rise;
  std::int64_t run;
};

bool steeper(Slope a, Slope b) {
  const std::int64_t riseA = a.rise < 0 ? -a.rise : a.rise;
  const std::int64_t riseB = b.rise < 0 ? -b.rise : b.rise;
  return riseA * b.run > riseB * a.run;
}

Slope secant(const CurvePoints& points, std::size_t from) {
  return {points[from + 1].output - points[from].output,
          points[from + 1].input - points[from].input};
}

// The slope at point `at`: at the ends that of its one neighbour's line; inside, flat at a peak,
// a valley or beside a flat part, else the slope across both neighbours, kept at most three
// times the gentler of the two lines beside it, the bound within which the cubic on each side
// rises or falls only one way.
Slope slopeAt(const CurvePoints& points, std::size_t at) {
  if (at == 0) {
    return secant(points, 0);
  }
  if (at + 1 == points.size()) {
    return secant(points, at - 1);
  }
  const Slope before = secant(points, at - 1);
  const Slope after = secant(points, at);
  if (before.rise == 0 || after.rise == 0 || (before.rise < 0) != (after.rise < 0)) {
    return {0, 1};
  }
  const Slope across = {points[at + 1].output - points[at - 1].output,
                        points[at + 1].input - points[at - 1].input};
  const Slope gentler = steeper(before, after) ? after : before;
  const Slope bound = {3 * gentler.rise, gentler.run};
  return steeper(across, bound) ? bound : across;
}

// numerator / denominator (denominator > 0) rounded to the nearest integer, halves up.
std::int64_t roundedQuotient(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t twice = 2 * numerator + denominator;
  const std::int64_t divisor = 2 * denominator;
  std::int64_t quotient = twice / divisor;
  if (twice % divisor != 0 && twice < 0) {
    --quotient;
  }
  return quotient;
}

// The cubic from `from` to `to` with slopes `start` and `end` there, at `step` (0..run) past
// `from`. Its Hermite form over the run h, with t = step / h, multiplied out by h^3 and by both
// slopes' runs so that every term is an integer: the largest, h^4 x 3 x 255 x 255, stays far
// below 2^63.
std::uint8_t levelBetween(CurvePoint from, CurvePoint to, Slope start, Slope end,
                          std::int64_t step) {
  const std::int64_t h = to.input - from.input;
  const std::int64_t s = step;
  const std::int64_t s2 = s * s;
  const std::int64_t s3 = s2 * s;
  const std::int64_t h2 = h * h;
  const std::int64_t h3 = h2 * h;
  const std::int64_t runs = start.run * end.run;
  const std::int64_t numerator =
      runs * (from.output * (2 * s3 - 3 * s2 * h + h3) + to.output * (3 * s2 * h - 2 * s3)) +
      h * end.run * start.rise * (s3 - 2 * s2 * h + s * h2) +
      h * start.run * end.rise * (s3 - s2 * h);
  const std::int64_t level = roundedQuotient(numerator, h3 * runs);
  // The slope bound keeps every level between the two points' outputs; the clamp only makes
  // sure that nothing else could ever leave the byte's range.
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(level, 0, 255));
}

}  // namespace

void checkCurvePoints(const CurvePoints& points, const std::string& channel) {
  const auto refuse = [&](const std::string& why) {
    throw StudioRefusal{400, "curve " + channel + ": " + why};
  };
  if (points.size() < 2 || points.size() > 256) {
    refuse("2 to 256 points");
  }
  for (std::size_t at = 0; at < points.size(); ++at) {
    const CurvePoint& point = points[at];
    if (point.input < 0 || point.input > 255 || point.output < 0 || point.output > 255) {
      refuse("each point's input and output are 0 to 255");
    }
    if (at > 0 && point.input <= points[at - 1].input) {
      refuse("the points' inputs must rise from one point to the next");
    }
  }
}

ChannelTable curveLevels(const CurvePoints& points) {
  // Two points of one input would divide by a run of 0.
  checkCurvePoints(points, "");
  ChannelTable levels{};
  const CurvePoint& first = points.front();
  const CurvePoint& last = points.back();
  for (int input = 0; input <= 255; ++input) {
    const auto at = static_cast<std::size_t>(input);
    if (input <= first.input) {
      levels[at] = static_cast<std::uint8_t>(first.output);
    } else if (input >= last.input) {
      levels[at] = static_cast<std::uint8_t>(last.output);
    }
  }
  for (std::size_t from = 0; from + 1 < points.size(); ++from) {
    const Slope start = slopeAt(points, from);
    const Slope end = slopeAt(points, from + 1);
    for (int input = points[from].input; input <= points[from + 1].input; ++input) {
      levels[static_cast<std::size_t>(input)] =
          levelBetween(points[from], points[from + 1], start, end, input - points[from].input);
    }
  }
  return levels;
}

TableLevels levelsOf(const DrawnCurves& curves) {
  return {curveLevels(curves[0]), curveLevels(curves[1]), curveLevels(curves[2])};
}

std::string tableFileText(const TableLevels& levels) {
  std::string text = "KUV_TABLE\r\n";
  for (const ChannelTable& table : levels) {
    for (std::size_t at = 0; at < table.size(); ++at) {
      const std::string number = std::to_string(table[at]);
      text.append(3 - number.size(), ' ').append(number);
      text += at % 16 == 15 ? "\r\n" : " ";
    }
  }
  return text;
}

}  // namespace kuv::studio
