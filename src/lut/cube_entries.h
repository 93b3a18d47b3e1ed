// The entries of a .cube table from the look at the 8-bit colours around each of its points.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kuv {

// Where entry `index` of an axis of `size` entries (2..256) falls: at the 8-bit input
// index x 255 / (size - 1) = low + weight / (size - 1), between level low and low + 1.
struct AxisPoint {
  std::uint8_t low = 0;
  std::uint32_t weight = 0;  // 0..size - 2; 0: on level low itself
};
AxisPoint axisPoint(int index, int size);

// The 8-bit levels the entries of an axis of `size` fall on or between, in order, each once.
std::vector<std::uint8_t> axisLevels(int size);

// Builds the entry lines of a .cube table of `size` from the look's slices over
// axisLevels(size), given in order. An entry between levels is the look at the eight colours
// around it mixed by its distances (trilinear), so that a program interpolating the table
// between its entries follows the look between colours as closely as the entries allow; an
// entry on a level is the look there exactly. Values are over 255, with six decimals.
class CubeEntries {
 public:
  explicit CubeEntries(int size);
  // Takes the next slice (n x n colours, n = axisLevels(size).size()) and returns the entry
  // lines, each "R G B" LF, that it completes, in the table's order (red fastest).
  std::string take(std::span<const std::uint8_t> rgb);

 private:
  std::string entriesOfBlue(const AxisPoint& blue) const;

  int size_;
  std::vector<AxisPoint> points_;
  std::vector<std::uint8_t> levels_;        // axisLevels(size)
  std::array<std::size_t, 256> levelAt_{};  // where each level stands in the slices
  std::size_t side_ = 0;
  std::vector<std::uint8_t> previous_;
  std::vector<std::uint8_t> current_;
  int levelsTaken_ = 0;
  std::uint8_t currentLevel_ = 0;
  int nextBlue_ = 0;
};

// "0.000000" .. "1.000000": numerator / denominator rounded to six decimals, from integers so
// that no locale changes the decimal point. numerator <= denominator < 2^33.
std::string cubeValue(std::uint64_t numerator, std::uint64_t denominator);

}  // namespace kuv
