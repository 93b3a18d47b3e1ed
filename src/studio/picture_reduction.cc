// Block means, at the kernels' optimisation level: a fit view of a large picture reduces
// every row of it.
#include "studio/picture_reduction.h"

#include <algorithm>
#include <cstddef>

namespace kuv::studio {

ReducedSize reducedSize(ImageGeometry geometry, int factor) {
  return {(geometry.width + factor - 1) / factor, (geometry.height + factor - 1) / factor};
}

namespace {

// One row of the copy from its block's column sums (`sums`, a picture line's worth, each
// summed down the block's `rows` rows).
void writeReducedRow(const std::vector<std::uint32_t>& sums, int width, int factor, int rows,
                     std::uint8_t* out) {
  for (int left = 0; left < width; left += factor) {
    const int right = std::min(left + factor, width);
    // 64 bits: a block of 32767 x 32767 pixels of 255 sums past 32.
    std::uint64_t red = 0;
    std::uint64_t green = 0;
    std::uint64_t blue = 0;
    for (std::size_t at = std::size_t(left) * 3; at < std::size_t(right) * 3; at += 3) {
      red += sums[at];
      green += sums[at + 1];
      blue += sums[at + 2];
    }
    const std::uint64_t count = std::uint64_t(right - left) * std::uint64_t(rows);
    *out++ = static_cast<std::uint8_t>((red + count / 2) / count);
    *out++ = static_cast<std::uint8_t>((green + count / 2) / count);
    *out++ = static_cast<std::uint8_t>((blue + count / 2) / count);
  }
}

}  // namespace

std::vector<std::uint8_t> reducePixels(std::span<const std::uint8_t> pixels, ImageGeometry geometry,
                                       int factor) {
  const ReducedSize size = reducedSize(geometry, factor);
  const std::size_t lineSize = std::size_t(geometry.width) * 3;
  std::vector<std::uint8_t> reduced(std::size_t(size.width) * std::size_t(size.height) * 3);
  // Summed down the rows first, byte by byte: a plain loop the compiler runs many bytes at a
  // time, where block by block it ran a few. At most 32767 rows of 255 a sum.
  std::vector<std::uint32_t> sums(lineSize);
  for (int row = 0; row < size.height; ++row) {
    const int top = row * factor;
    const int bottom = std::min<int>(top + factor, geometry.height);
    std::fill(sums.begin(), sums.end(), std::uint32_t{0});
    for (int y = top; y < bottom; ++y) {
      const std::uint8_t* line = pixels.data() + std::size_t(y) * lineSize;
      for (std::size_t at = 0; at < lineSize; ++at) {
        sums[at] += line[at];
      }
    }
    writeReducedRow(sums, geometry.width, factor, bottom - top,
                    reduced.data() + std::size_t(row) * std::size_t(size.width) * 3);
  }
  return reduced;
}

int fitFactor(ImageGeometry geometry, int maxWidth, int maxHeight) {
  // Rounded down: the copy stays at least as large as the picture is shown, so the screen only
  // ever shrinks it.
  return std::max({1, geometry.width / maxWidth, geometry.height / maxHeight});
}

}  // namespace kuv::studio
