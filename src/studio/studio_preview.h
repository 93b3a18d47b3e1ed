// The preview: kuv's line pipeline run in memory over the part of the picture a view shows,
// with the tables drawn as curves and the histograms before and after.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image_geometry.h"
#include "pipeline/line_pipeline.h"

namespace kuv::studio {

// What part of the picture a render shows.
struct PreviewView {
  bool fit = true;  // "fit": the whole picture within maxWidth x maxHeight; "full": 1:1
  int maxWidth = 1600;
  int maxHeight = 1000;
  // fit only: the picture reduced exactly this many times (a zoom below 1:1), in place of as
  // far as maxWidth x maxHeight need; 0 for that.
  int reduce = 0;
  // Rows [first, second) and columns [first, second) of the full view, or of the view reduced
  // `reduce` times; none: all.
  std::optional<std::pair<int, int>> rows;
  std::optional<std::pair<int, int>> columns;
  bool before = false;  // also send the pixels before
  // fit only: where the picture is reduced and a neighbourhood option is set, reduce kuv's
  // full-size result rather than filter the reduced copy (slower, and what kuv writes).
  bool exact = false;
};

// Whether the plan looks at a pixel's neighbours (-f, -z, -o): then filtering a reduced copy
// exaggerates its effect.
bool usesNeighbourhood(const LinePlan& plan);

// The line pipeline over `pixels` (geometry.width x geometry.height x 3 bytes), in memory: the
// bytes kuv writes for that image with that plan.
std::string runPlan(const LinePlan& plan, std::span<const std::uint8_t> pixels,
                    ImageGeometry geometry);

// Rows [first, last) of the output of the whole picture, computed from as few rows as give
// exactly those bytes: without HSV each row alone; with it one row of context on each side
// (the 3 x 3 window); with pre-smoothing, whose field runs down from the first row, every row
// from the top.
struct RowsRun {
  std::string bytes;
  std::pair<int, int> computed;  // the rows read, [from, to)
};
RowsRun runPlanOnRows(const LinePlan& plan, std::span<const std::uint8_t> pixels,
                      ImageGeometry geometry, int first, int last);

// {"r": [256 entries], ... "v": [...]}: the six channel tables of the plan.
nlohmann::json curvesOf(const LinePlan& plan);

// {"r", "g", "b", "v"}: 256 counts each; V is the largest of R, G and B.
nlohmann::json histogramsOf(std::span<const std::uint8_t> pixels);
nlohmann::json histogramsOf(std::string_view pixels);

}  // namespace kuv::studio
