// The pixels a view shows, before and after, and the whole picture's histograms.
#include "studio/studio_views.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "studio/studio_refusal.h"

namespace kuv::studio {

namespace {

// The pixels a fit view shows: the picture itself when it fits, else its reduced copy.
struct FitPixels {
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;
  ImageGeometry geometry;
  bool reduced = false;
  int factor = 1;
};

// The factor of the fit view's copy: as the view needs, further where a window larger than a
// render holds would ask for more (a further reduced copy, not a refusal).
int fitViewFactor(ImageGeometry geometry, const PreviewView& view) {
  int factor = view.reduce > 0 ? view.reduce : fitFactor(geometry, view.maxWidth, view.maxHeight);
  while (std::int64_t{reducedSize(geometry, factor).width} * reducedSize(geometry, factor).height >
         kLargestRenderPixels) {
    ++factor;
  }
  return factor;
}

void refuseRowsLargerThanARender(std::int64_t width, std::int64_t rows) {
  if (width * rows > kLargestRenderPixels) {
    throw StudioRefusal{413, "view: " + std::to_string(width) + " X " + std::to_string(rows) +
                                 " pixels are more than the " +
                                 std::to_string(kLargestRenderPixels) +
                                 " a render holds: ask for fewer rows"};
  }
}

FitPixels fitPixels(const Studio& studio, const StudioPicture& picture, const PreviewView& view) {
  const int factor = fitViewFactor(picture.geometry, view);
  if (factor == 1) {
    // Not owned: the picture outlives the render.
    return {std::shared_ptr<const std::vector<std::uint8_t>>(
                &picture.pixels, [](const std::vector<std::uint8_t>*) {}),
            picture.geometry, false, 1};
  }
  const ReducedSize size = reducedSize(picture.geometry, factor);
  const ImageGeometry geometry{static_cast<std::int16_t>(size.width),
                               static_cast<std::int16_t>(size.height)};
  // Kept for every factor asked: the copy for factor f holds 1/f^2 of the picture, so all of
  // them together stay below two thirds of it.
  std::lock_guard<std::mutex> hold(studio.reducedLock);
  auto& copy = studio.reduced[factor];
  if (!copy) {
    copy = std::make_shared<const std::vector<std::uint8_t>>(
        reducePixels(picture.pixels, picture.geometry, factor));
  }
  return {copy, geometry, true, factor};
}

// Rows computed per band of the exact fit view, rounded up to whole blocks of the reduction.
constexpr int kExactBandRows = 256;

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Rows [reducedRows.first, reducedRows.second) of kuv's result for the whole picture, reduced
// as the picture is for the fit view. Computed in bands of whole blocks, so that the full-size
// result is never held at once; pre-smoothing, whose field runs down from the first row, is
// computed in one run.
std::string reducedResult(const StudioPicture& picture, const LinePlan& plan, int factor,
                          std::pair<int, int> reducedRows) {
  const ImageGeometry geometry = picture.geometry;
  const int bandRows =
      plan.mask.preSmooth ? int{geometry.height} : (kExactBandRows + factor - 1) / factor * factor;
  const int end = std::min<int>(reducedRows.second * factor, geometry.height);
  std::string reduced;
  for (int first = reducedRows.first * factor; first < end; first += bandRows) {
    const int last = std::min<int>(first + bandRows, end);
    const RowsRun band = runPlanOnRows(plan, picture.pixels, geometry, first, last);
    const std::vector<std::uint8_t> part = reducePixels(
        bytesOf(band.bytes), {geometry.width, static_cast<std::int16_t>(last - first)}, factor);
    reduced.append(part.begin(), part.end());
  }
  return reduced;
}

// Columns [first, last) of each row of `rows` (`width` pixels a row).
std::string columnsOf(std::span<const std::uint8_t> rows, int width, std::pair<int, int> columns) {
  const std::size_t lineSize = std::size_t(width) * 3;
  const std::size_t from = std::size_t(columns.first) * 3;
  const std::size_t size = std::size_t(columns.second - columns.first) * 3;
  std::string kept;
  kept.reserve(rows.size() / lineSize * size);
  for (std::size_t line = 0; line + lineSize <= rows.size(); line += lineSize) {
    kept.append(reinterpret_cast<const char*>(rows.data() + line + from), size);
  }
  return kept;
}

// A view's rows or columns, all of `size` when none are asked; StudioRefusal 400 beyond it.
std::pair<int, int> spanWithin(const std::optional<std::pair<int, int>>& asked, int size,
                               const char* what) {
  const std::pair<int, int> span = asked.value_or(std::pair{0, size});
  if (span.second > size) {
    throw StudioRefusal{400, std::string("view: ") + what + " lie beyond the picture's " +
                                 std::to_string(size) + " " + what};
  }
  return span;
}

// The rows of `run` (computed for `rows` of a picture `width` wide) and of `before`, cut to
// `columns`: only the columns the window shows travel.
void keepColumns(ViewRender& view, int width, std::pair<int, int> columns) {
  if (columns.first == 0 && columns.second == width) {
    return;
  }
  view.after = columnsOf(bytesOf(view.after), width, columns);
  const std::string kept = columnsOf(view.before, width, columns);
  view.held = std::make_shared<const std::vector<std::uint8_t>>(kept.begin(), kept.end());
  view.before = *view.held;
}

}  // namespace

ViewRender renderFit(const Studio& studio, const StudioPicture& picture, const LinePlan& plan,
                     const PreviewView& view) {
  const FitPixels fit = fitPixels(studio, picture, view);
  const bool neighbourhood = fit.reduced && usesNeighbourhood(plan);
  // Pre-smoothing is computed whole, which a picture larger than a render may not be.
  const bool exact =
      neighbourhood && view.exact &&
      (!plan.mask.preSmooth ||
       std::int64_t{picture.geometry.width} * picture.geometry.height <= kLargestRenderPixels);
  const auto rows = spanWithin(view.rows, fit.geometry.height, "rows");
  const auto columns = spanWithin(view.columns, fit.geometry.width, "columns");
  const std::size_t lineSize = std::size_t(fit.geometry.width) * 3;
  const bool whole = rows.second - rows.first == fit.geometry.height;
  ViewRender shown{
      exact   ? reducedResult(picture, plan, fitViewFactor(picture.geometry, view), rows)
      : whole ? runPlan(plan, *fit.pixels, fit.geometry)
              : runPlanOnRows(plan, *fit.pixels, fit.geometry, rows.first, rows.second).bytes,
      std::span(*fit.pixels)
          .subspan(std::size_t(rows.first) * lineSize,
                   std::size_t(rows.second - rows.first) * lineSize),
      {},
      fit.pixels};
  keepColumns(shown, fit.geometry.width, columns);
  shown.image = {.width = columns.second - columns.first,
                 .height = rows.second - rows.first,
                 .top = rows.first,
                 .left = columns.first,
                 .reduced = fit.reduced,
                 .approximate = neighbourhood && !exact,
                 .fromResult = exact,
                 .sourceWidth = picture.geometry.width,
                 .sourceHeight = picture.geometry.height};
  return shown;
}

ViewRender renderRows(const StudioPicture& picture, const LinePlan& plan, const PreviewView& view) {
  const ImageGeometry geometry = picture.geometry;
  const auto [first, last] = spanWithin(view.rows, geometry.height, "rows");
  const auto columns = spanWithin(view.columns, geometry.width, "columns");
  refuseRowsLargerThanARender(geometry.width, last - first);
  RowsRun run = runPlanOnRows(plan, picture.pixels, geometry, first, last);
  const std::size_t lineSize = std::size_t(geometry.width) * 3;
  ViewRender shown{
      std::move(run.bytes),
      std::span(picture.pixels)
          .subspan(std::size_t(first) * lineSize, std::size_t(last - first) * lineSize),
      {},
      nullptr};
  keepColumns(shown, geometry.width, columns);
  shown.image = {.width = columns.second - columns.first,
                 .height = last - first,
                 .top = first,
                 .left = columns.first,
                 .sourceWidth = geometry.width,
                 .sourceHeight = geometry.height,
                 .rowsComputed = run.computed};
  return shown;
}

namespace {

// A band's histograms come from a copy at most this many pixels on a side, so that they cover
// the whole picture at the cost of a small render.
constexpr int kHistogramSide = 1024;

// The histograms of the picture, or of its copy reduced `factor` times: the same for every
// render, so counted once.
Histograms beforeHistograms(const Studio& studio, int factor,
                            std::span<const std::uint8_t> pixels) {
  std::lock_guard<std::mutex> hold(studio.reducedLock);
  auto [counted, isNew] = studio.beforeHistograms.try_emplace(factor);
  if (isNew) {
    counted->second = histogramsOf(pixels);
  }
  return counted->second;
}

}  // namespace

// The whole picture's histograms before and after: of the view itself when it shows the whole
// picture (a fit view, perhaps reduced), else of a reduced copy filtered by the plan.
WholeHistograms wholeHistograms(const Studio& studio, const StudioPicture& picture,
                                const LinePlan& plan, const PreviewView& view,
                                const ViewRender& shown) {
  if ((view.fit && !view.rows && !view.columns) || (shown.image.height == picture.geometry.height &&
                                                    shown.image.width == picture.geometry.width)) {
    const int factor = view.fit ? fitViewFactor(picture.geometry, view) : 1;
    return {beforeHistograms(studio, factor, shown.before), histogramsOf(shown.after),
            shown.image.reduced};
  }
  PreviewView sampled;
  sampled.maxWidth = kHistogramSide;
  sampled.maxHeight = kHistogramSide;
  const FitPixels sample = fitPixels(studio, picture, sampled);
  return {beforeHistograms(studio, sample.factor, *sample.pixels),
          histogramsOf(runPlan(plan, *sample.pixels, sample.geometry)), sample.reduced};
}

}  // namespace kuv::studio
