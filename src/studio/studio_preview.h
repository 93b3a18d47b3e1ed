// The preview: kuv's line pipeline run in memory over the part of the picture a view shows,
// with the tables drawn as curves and the histograms before and after.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "colour/channel_tables.h"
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

// What a render shows: its size and place in the picture, and how it was made.
struct ViewImage {
  int width = 0;
  int height = 0;
  int top = 0;  // the picture's row and column at the view's top left (0 for a fit view)
  int left = 0;
  bool reduced = false;      // a copy reduced to fit the view
  bool approximate = false;  // a neighbourhood option filtered on the reduced copy
  bool fromResult = false;   // kuv's full-size result, reduced
  int sourceWidth = 0;       // the picture's size
  int sourceHeight = 0;
  std::optional<std::pair<int, int>> rowsComputed{};  // full view only: the rows read, [from, to)
};

// The six channel tables of a plan: R, G, B, H, S, V.
using Curves = std::array<ChannelTable, 6>;

// How many pixels hold each value, per channel; V is the largest of R, G and B.
using ValueCounts = std::array<std::uint32_t, 256>;
struct Histograms {
  ValueCounts red{};
  ValueCounts green{};
  ValueCounts blue{};
  ValueCounts value{};
  bool operator==(const Histograms&) const = default;
};

// The whole picture's histograms before and after a plan.
struct WholeHistograms {
  Histograms before;
  Histograms after;
  bool reduced = false;  // counted on a reduced copy
};

// The plan's channel tables, as they map each value.
Curves curvesOf(const LinePlan& plan);

// The counts of RGB bytes; a last pixel of fewer than 3 bytes is not counted.
Histograms histogramsOf(std::span<const std::uint8_t> pixels);
Histograms histogramsOf(std::string_view pixels);

}  // namespace kuv::studio
