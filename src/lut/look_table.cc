// The identity cube one slice at a time through runLinePipeline, all in memory.
#include "lut/look_table.h"

#include <cstddef>
#include <memory>
#include <new>

#include "host/memory_streams.h"

namespace kuv {
namespace {

struct StreamCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;

}  // namespace

std::uint8_t cubeLevel(int index, int edge) {
  const std::uint32_t steps = static_cast<std::uint32_t>(edge - 1);
  const std::uint32_t scaled = static_cast<std::uint32_t>(index) * 255U;
  return static_cast<std::uint8_t>((scaled * 2U + steps) / (steps * 2U));
}

std::vector<std::uint8_t> identitySlice(int edge, int blue) {
  const std::size_t side = static_cast<std::size_t>(edge);
  std::vector<std::uint8_t> rgb(side * side * 3);
  const std::uint8_t blueLevel = cubeLevel(blue, edge);
  std::size_t at = 0;
  for (int green = 0; green < edge; ++green) {
    const std::uint8_t greenLevel = cubeLevel(green, edge);
    for (int red = 0; red < edge; ++red) {
      rgb[at] = cubeLevel(red, edge);
      rgb[at + 1] = greenLevel;
      rgb[at + 2] = blueLevel;
      at += 3;
    }
  }
  return rgb;
}

void tabulateLook(const LinePlan& plan, int edge, const SliceSink& put) {
  const ImageGeometry geometry{static_cast<std::int16_t>(edge), static_cast<std::int16_t>(edge)};
  LineBuffers buffers = allocateLineBuffers(geometry);
  std::vector<std::uint8_t> output(static_cast<std::size_t>(edge) * static_cast<std::size_t>(edge) *
                                   3);
  for (int blue = 0; blue < edge; ++blue) {
    const std::vector<std::uint8_t> input = identitySlice(edge, blue);
    Stream reading(readingStream(input));
    Stream writing(overwritingStream(output));
    Stream progress(discardingStream());
    if (!reading || !writing || !progress) {
      throw std::bad_alloc();
    }
    runLinePipeline({reading.get(), writing.get(), progress.get(), "identity", "table"}, geometry,
                    plan, buffers);
    writing.reset();  // its last bytes reach `output` when it closes
    put(output);
  }
}

}  // namespace kuv
