// Reduced copies of a picture, for a view that fits the screen.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image_geometry.h"

namespace kuv::studio {

// A copy `factor` times smaller on each side (rounded up), each pixel the rounded mean of the
// block it stands for (partial blocks at the right and bottom edges averaged over what they
// hold).
struct ReducedSize {
  int width;
  int height;
};
ReducedSize reducedSize(ImageGeometry geometry, int factor);
std::vector<std::uint8_t> reducePixels(std::span<const std::uint8_t> pixels, ImageGeometry geometry,
                                       int factor);

// The largest factor whose copy is still no smaller than the picture shown within maxWidth x
// maxHeight (both at least 1), so that a reduced copy is never stretched on the screen.
int fitFactor(ImageGeometry geometry, int maxWidth, int maxHeight);

}  // namespace kuv::studio
