// A plain whole-image filter that the streamed pipeline must match byte for byte.
#pragma once

#include <cstdint>
#include <vector>

#include "image_geometry.h"
#include "pipeline/line_pipeline.h"

namespace kuv {

// The whole image in memory, every stage written out from its definition.
std::vector<std::uint8_t> referenceFilter(const std::vector<std::uint8_t>& image,
                                          ImageGeometry geometry, const LinePlan& plan);

}  // namespace kuv
