// Allocation and rotation of the line window.
#include "pipeline/line_window.h"

#include <algorithm>
#include <utility>

#include "pipeline/image_input.h"

namespace kuv {
namespace {

// Sets up the line buffers and advances them by swapping ring pointers, so a new line costs no
// copying of pixels. Each ring points at three consecutive elements of the planes array in the
// same object, which makes those pointers wrong as soon as the object changes its address. Moves
// therefore rebuild them: rehome turns a pointer into its index in the source array and returns
// the element with that index in the destination, so the rotation reached so far is kept.
// fitsWidth compares sizes and pointers with a line width.
PlaneLine* rehome(const PlaneLine* pointer, const std::array<PlaneLine, 9>& from,
                  std::array<PlaneLine, 9>& to) {
  if (pointer == nullptr) {
    return nullptr;
  }
  return &to[static_cast<std::size_t>(pointer - from.data())];
}

}  // namespace

LineBuffers::LineBuffers(LineBuffers&& other) noexcept {
  *this = std::move(other);
}

LineBuffers& LineBuffers::operator=(LineBuffers&& other) noexcept {
  if (this == &other) {
    return *this;
  }
  inputBlocks = std::move(other.inputBlocks);
  planes = std::move(other.planes);
  scratch = std::move(other.scratch);
  // Only element addresses of other.planes are used, so it does no harm that their vectors are
  // already moved from. After one rotation below is &other.planes[0] and becomes &planes[0].
  for (std::size_t k = 0; k < rings.size(); ++k) {
    const PlaneRing& old = other.rings[k];
    rings[k] = PlaneRing{rehome(old.above, other.planes, planes),
                         rehome(old.current, other.planes, planes),
                         rehome(old.below, other.planes, planes)};
  }
  return *this;
}

LineBuffers allocateLineBuffers(ImageGeometry geometry) {
  const std::size_t width = static_cast<std::size_t>(std::max<int>(geometry.width, 1));
  const std::size_t height = static_cast<std::size_t>(std::max<int>(geometry.height, 1));
  LineBuffers buffers;
  buffers.inputBlocks.resize(inputBlocksSize(width * 3, height));
  for (PlaneLine& plane : buffers.planes) {
    plane.assign(width + 2, 0);
  }
  for (std::vector<std::uint8_t>& line : buffers.scratch) {
    line.assign(width, 0);
  }
  for (std::size_t k = 0; k < buffers.rings.size(); ++k) {
    buffers.rings[k] =
        PlaneRing{&buffers.planes[3 * k], &buffers.planes[3 * k + 1], &buffers.planes[3 * k + 2]};
  }
  return buffers;
}

bool fitsWidth(const LineBuffers& buffers, int width) {
  if (width < 1) {
    return false;
  }
  const std::size_t pixels = static_cast<std::size_t>(width);
  if (buffers.inputBlocks.size() < kInputSlots * pixels * 3) {
    return false;
  }
  for (const std::vector<std::uint8_t>& line : buffers.scratch) {
    if (line.size() < pixels) {
      return false;
    }
  }
  return std::all_of(buffers.rings.begin(), buffers.rings.end(), [pixels](const PlaneRing& ring) {
    return ring.above != nullptr && ring.current != nullptr && ring.below != nullptr &&
           ring.above->size() >= pixels + 2 && ring.current->size() >= pixels + 2 &&
           ring.below->size() >= pixels + 2;
  });
}

void rotateRings(LineBuffers& buffers) {
  for (PlaneRing& ring : buffers.rings) {
    PlaneLine* const oldAbove = ring.above;
    ring.above = ring.current;
    ring.current = ring.below;
    ring.below = oldAbove;
  }
}

}  // namespace kuv
