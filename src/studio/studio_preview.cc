// The pipeline in memory, the rows a band needs, curves and histograms.
#include "studio/studio_preview.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "colour/channel_tables.h"
#include "host/memory_streams.h"

namespace kuv::studio {
namespace {

using Stream = OwnedStream;

// The pipeline over `pixels`, keeping `keep` bytes of its output from the `skip`th on.
std::string runKeeping(const LinePlan& plan, std::span<const std::uint8_t> pixels,
                       ImageGeometry geometry, std::size_t skip, std::size_t keep) {
  std::string output(keep, '\0');
  Stream written(
      windowStream(std::span(reinterpret_cast<std::uint8_t*>(output.data()), output.size()), skip));
  Stream progress(discardingStream());
  if (!written || !progress) {
    throw std::bad_alloc();
  }
  LineBuffers buffers = allocateLineBuffers(geometry);
  runLinePipeline({pixels, written.get(), progress.get(), "picture", "preview"}, geometry, plan,
                  buffers);
  return output;
}

}  // namespace

bool usesNeighbourhood(const LinePlan& plan) {
  return plan.mask.preSmooth || plan.mask.rankSelect || plan.mask.useOperator;
}

std::string runPlan(const LinePlan& plan, std::span<const std::uint8_t> pixels,
                    ImageGeometry geometry) {
  return runKeeping(plan, pixels, geometry, 0, pixels.size());
}

RowsRun runPlanOnRows(const LinePlan& plan, std::span<const std::uint8_t> pixels,
                      ImageGeometry geometry, int first, int last) {
  RowsRun run{{}, {first, last}};
  if (plan.needHsv) {
    run.computed = {plan.mask.preSmooth ? 0 : std::max(0, first - 1),
                    std::min<int>(geometry.height, last + 1)};
  }
  const auto [from, to] = run.computed;
  const std::size_t lineSize = std::size_t(geometry.width) * 3;
  // Only the rows asked are kept: the rows of context, above all the many that pre-smoothing
  // needs above a band, pass by.
  run.bytes = runKeeping(
      plan, pixels.subspan(std::size_t(from) * lineSize, std::size_t(to - from) * lineSize),
      {geometry.width, static_cast<std::int16_t>(to - from)}, std::size_t(first - from) * lineSize,
      std::size_t(last - first) * lineSize);
  return run;
}

Curves curvesOf(const LinePlan& plan) {
  Curves curves;
  std::copy(plan.tables.begin() + kRed, plan.tables.begin() + kValue + 1, curves.begin());
  return curves;
}

Histograms histogramsOf(std::string_view pixels) {
  return histogramsOf(
      std::span(reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.size()));
}

Histograms histogramsOf(std::span<const std::uint8_t> pixels) {
  Histograms counts;
  for (std::size_t at = 0; at + 3 <= pixels.size(); at += 3) {
    const std::uint8_t red = pixels[at];
    const std::uint8_t green = pixels[at + 1];
    const std::uint8_t blue = pixels[at + 2];
    ++counts.red[red];
    ++counts.green[green];
    ++counts.blue[blue];
    ++counts.value[std::max(red, std::max(green, blue))];
  }
  return counts;
}

}  // namespace kuv::studio
