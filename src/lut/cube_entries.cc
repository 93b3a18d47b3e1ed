// Trilinear mixing of the look's colours around each point of a .cube table, in integers.
#include "lut/cube_entries.h"

#include <cstddef>

namespace kuv {

AxisPoint axisPoint(int index, int size) {
  const std::uint32_t steps = static_cast<std::uint32_t>(size - 1);
  const std::uint32_t scaled = static_cast<std::uint32_t>(index) * 255U;
  return {static_cast<std::uint8_t>(scaled / steps), scaled % steps};
}

std::vector<std::uint8_t> axisLevels(int size) {
  std::vector<std::uint8_t> levels;
  for (int index = 0; index < size; ++index) {
    const AxisPoint point = axisPoint(index, size);
    if (levels.empty() || levels.back() != point.low) {
      levels.push_back(point.low);
    }
    if (point.weight > 0) {
      levels.push_back(static_cast<std::uint8_t>(point.low + 1));
    }
  }
  return levels;
}

std::string cubeValue(std::uint64_t numerator, std::uint64_t denominator) {
  const std::uint64_t millionths = (numerator * 2000000U + denominator) / (denominator * 2U);
  const std::string fraction = std::to_string(millionths % 1000000U);
  return std::to_string(millionths / 1000000U) + "." + std::string(6 - fraction.size(), '0') +
         fraction;
}

CubeEntries::CubeEntries(int size) : size_(size) {
  for (int index = 0; index < size; ++index) {
    points_.push_back(axisPoint(index, size));
  }
  levels_ = axisLevels(size);
  for (std::size_t at = 0; at < levels_.size(); ++at) {
    levelAt_[levels_[at]] = at;
  }
  side_ = levels_.size();
}

std::string CubeEntries::take(std::span<const std::uint8_t> rgb) {
  previous_.swap(current_);
  current_.assign(rgb.begin(), rgb.end());
  currentLevel_ = levels_[static_cast<std::size_t>(levelsTaken_++)];
  std::string lines;
  // An entry is complete once the slice of its upper level has come.
  while (nextBlue_ < size_) {
    const AxisPoint& blue = points_[static_cast<std::size_t>(nextBlue_)];
    const unsigned top = blue.low + (blue.weight > 0 ? 1U : 0U);
    if (top > currentLevel_) {
      break;
    }
    lines += entriesOfBlue(blue);
    ++nextBlue_;
  }
  return lines;
}

std::string CubeEntries::entriesOfBlue(const AxisPoint& blue) const {
  const std::uint64_t steps = static_cast<std::uint64_t>(size_ - 1);
  // With weight 0 the upper slice gets no share; the lower is then the current one.
  const std::vector<std::uint8_t>& lowSlice = blue.weight > 0 ? previous_ : current_;
  const std::array<const std::vector<std::uint8_t>*, 2> slices = {&lowSlice, &current_};
  const std::array<std::uint64_t, 2> blueShares = {steps - blue.weight, blue.weight};
  std::string lines;
  for (const AxisPoint& green : points_) {
    const std::array<std::uint64_t, 2> greenShares = {steps - green.weight, green.weight};
    for (const AxisPoint& red : points_) {
      const std::array<std::uint64_t, 2> redShares = {steps - red.weight, red.weight};
      std::array<std::uint64_t, 3> sums{};
      for (std::size_t b = 0; b < 2; ++b) {
        for (std::size_t g = 0; g < 2; ++g) {
          for (std::size_t r = 0; r < 2; ++r) {
            const std::uint64_t share = blueShares[b] * greenShares[g] * redShares[r];
            if (share == 0) {
              continue;  // also keeps the index of a level past 255 out of reach
            }
            const std::size_t pixel = (levelAt_[green.low + g] * side_ + levelAt_[red.low + r]);
            for (std::size_t channel = 0; channel < 3; ++channel) {
              sums[channel] += share * (*slices[b])[pixel * 3 + channel];
            }
          }
        }
      }
      const std::uint64_t denominator = steps * steps * steps * 255U;
      lines += cubeValue(sums[0], denominator) + " " + cubeValue(sums[1], denominator) + " " +
               cubeValue(sums[2], denominator) + "\n";
    }
  }
  return lines;
}

}  // namespace kuv
