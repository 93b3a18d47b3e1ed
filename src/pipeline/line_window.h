// The buffers of the streamed image: input blocks and a three-line window of planes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "image_geometry.h"

namespace kuv {

// One channel plane of one image line with an edge element at each end:
//   [0] column -1 (copy of column 0) | [1..width] columns 0..width-1 | [width+1] column width
using PlaneLine = std::vector<std::uint8_t>;

// Gives new elements no value: bytes that are always written before they are read, in pages
// that a run which never uses them never touches (a copy made by the host reads none).
template <typename T>
struct UnfilledAllocator : std::allocator<T> {
  template <typename U, typename... Values>
  void construct(U* place, Values&&... values) {
    ::new (static_cast<void*>(place)) U(std::forward<Values>(values)...);
  }
  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
};

// Three lines of one plane. Rotation swaps references only.
struct PlaneRing {
  PlaneLine* above;
  PlaneLine* current;
  PlaneLine* below;
};

// Every buffer of a run, allocated once from the width (any width 1..32767).
// Rings: 0 holds H (or R), 1 holds S (or G), 2 holds V (or B).
// The rings point into `planes`, so a move re-points them at the new home
// (keeping the rotation); copying is not allowed.
struct LineBuffers {
  LineBuffers() = default;
  LineBuffers(LineBuffers&& other) noexcept;
  LineBuffers& operator=(LineBuffers&& other) noexcept;
  LineBuffers(const LineBuffers&) = delete;
  LineBuffers& operator=(const LineBuffers&) = delete;
  ~LineBuffers() = default;

  // inputBlocksSize(width * 3, height) bytes: the lines as read, each then composed in place
  std::vector<std::uint8_t, UnfilledAllocator<std::uint8_t>> inputBlocks;
  std::array<PlaneLine, 9> planes;  // width + 2 bytes each
  std::array<PlaneRing, 3> rings{};
  std::array<std::vector<std::uint8_t>, 6> scratch;  // width bytes each: planes between stages
};

// Throws std::bad_alloc when memory runs out (the entry point makes that exit 203).
// A width or height below 1 is taken as 1.
LineBuffers allocateLineBuffers(ImageGeometry geometry);

// True when the buffers hold lines of `width` pixels (1..32767) and their planes.
bool fitsWidth(const LineBuffers& buffers, int width);

// above <- current <- below <- old above, in every ring.
void rotateRings(LineBuffers& buffers);

}  // namespace kuv
