// The identity cube one slice at a time through runLinePipeline, all in memory.
#include "lut/look_table.h"

#include <cstddef>
#include <memory>
#include <new>

#include "host/memory_streams.h"

namespace kuv {
namespace {

using Stream = OwnedStream;

}  // namespace

std::uint8_t cubeLevel(int index, int edge) {
  const std::uint32_t steps = static_cast<std::uint32_t>(edge - 1);
  const std::uint32_t scaled = static_cast<std::uint32_t>(index) * 255U;
  return static_cast<std::uint8_t>((scaled * 2U + steps) / (steps * 2U));
}

std::vector<std::uint8_t> cubeLevels(int edge) {
  std::vector<std::uint8_t> levels(static_cast<std::size_t>(edge));
  for (int index = 0; index < edge; ++index) {
    levels[static_cast<std::size_t>(index)] = cubeLevel(index, edge);
  }
  return levels;
}

std::vector<std::uint8_t> identitySlice(std::span<const std::uint8_t> levels, std::uint8_t blue) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(levels.size() * levels.size() * 3);
  for (const std::uint8_t green : levels) {
    for (const std::uint8_t red : levels) {
      rgb.insert(rgb.end(), {red, green, blue});
    }
  }
  return rgb;
}

void tabulateLook(const LinePlan& plan, std::span<const std::uint8_t> levels,
                  const SliceSink& put) {
  const auto side = static_cast<std::int16_t>(levels.size());
  const ImageGeometry geometry{side, side};
  LineBuffers buffers = allocateLineBuffers(geometry);
  std::vector<std::uint8_t> output(levels.size() * levels.size() * 3);
  for (const std::uint8_t blue : levels) {
    const std::vector<std::uint8_t> input = identitySlice(levels, blue);
    Stream writing(overwritingStream(output));
    Stream progress(discardingStream());
    if (!writing || !progress) {
      throw std::bad_alloc();
    }
    runLinePipeline(
        {std::span<const std::uint8_t>(input), writing.get(), progress.get(), "identity", "table"},
        geometry, plan, buffers);
    writing.reset();  // its last bytes reach `output` when it closes
    put(output);
  }
}

}  // namespace kuv
