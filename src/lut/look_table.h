// A look run over every colour of a cube of levels, as kuv's own line pipeline writes them.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "pipeline/line_pipeline.h"

namespace kuv {

inline constexpr int kSmallestEdge = 2;
inline constexpr int kLargestEdge = 256;  // every 8-bit level: the table is exact

// Level `index` (0..edge - 1) of an edge of `edge` levels as an 8-bit value:
// index x 255 / (edge - 1), rounded to the nearest, so 0 and 255 are always levels.
std::uint8_t cubeLevel(int index, int edge);

// The levels cubeLevel gives an edge of `edge` (2..256), in order.
std::vector<std::uint8_t> cubeLevels(int edge);

// The slice of blue level `blue` of the identity cube over `levels` (1..256 of them, the same
// on every axis): n x n pixels of R, G, B bytes for n levels, red fastest, then green.
//
//   pixel (r, g) of the slice = levels[r], levels[g], blue   at byte 3 x (g x n + r)
std::vector<std::uint8_t> identitySlice(std::span<const std::uint8_t> levels, std::uint8_t blue);

// Takes the look's colours of one blue slice, laid out as identitySlice lays out its input.
using SliceSink = std::function<void(std::span<const std::uint8_t> rgb)>;

// Runs `plan` over the identity cube over `levels`, the slice of levels[0] first, and hands
// each slice's output to `put`. Memory stays that of one slice. The plan must hold no
// neighbourhood operation (its mask all off): a slice is not a picture, and each pixel's
// neighbours there are other colours. Throws std::bad_alloc when memory runs out.
void tabulateLook(const LinePlan& plan, std::span<const std::uint8_t> levels, const SliceSink& put);

}  // namespace kuv
