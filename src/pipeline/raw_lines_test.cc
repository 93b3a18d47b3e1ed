// The raw-line kernels against the layout they stand for: R, G, B bytes per pixel.
#include "pipeline/raw_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "test_support.h"

namespace kuv {
namespace {

// Checks the four kernels byte by byte at each vector level that hostVectorLevels() gives. A
// random raw line is split into planes, and those planes then feed both join kernels, so their
// results depend on split as well. The in-place kernel works on a copy of the same line, and the
// expected values come straight from raw and the tables.
std::vector<std::uint8_t> randomBytes(std::size_t count, std::mt19937& random) {
  std::vector<std::uint8_t> bytes(count);
  for (std::uint8_t& byte : bytes) {
    byte = static_cast<std::uint8_t>(random());
  }
  return bytes;
}

ChannelTables randomTables(std::mt19937& random) {
  ChannelTables tables{};
  for (ChannelTable& table : tables) {
    for (std::uint8_t& entry : table) {
      entry = static_cast<std::uint8_t>(random());
    }
  }
  return tables;
}

// Every width up to 70 and one past 4096, each starting one byte off alignment; a guard
// byte after each output shows a write past the line.
TEST(RawLinesTest, KernelsKeepThePixelLayout) {
  // The fixed seed gives the same bytes on every run, so a failing width can be repeated.
  std::mt19937 random(17);
  const ChannelTables tables = randomTables(random);
  std::vector<std::size_t> widths;
  for (std::size_t width = 0; width <= 70; ++width) {
    widths.push_back(width);
  }
  widths.push_back(4097);
  for (const VectorLevel level : hostVectorLevels()) {
    const RawLineKernels kernels = rawLineKernels(level);
    for (const std::size_t width : widths) {
      // One spare byte on each side; at width 0 they also keep &raw[1] a valid address.
      const std::vector<std::uint8_t> raw = randomBytes(3 * width + 2, random);
      std::vector<std::uint8_t> planes(3 * (width + 2), 0xA5);
      // Two spare bytes lie between planes: width 4 takes 18 bytes, with planes at 1 to 4, 7 to 10
      // and 13 to 16.
      const PlaneTrio rgb{&planes[1], &planes[width + 3], &planes[2 * width + 5]};
      const ConstPlaneTrio in{rgb.first, rgb.second, rgb.third};
      kernels.split(&raw[1], rgb, width);
      std::vector<std::uint8_t> joined(3 * width + 2, 0xA5);
      std::vector<std::uint8_t> looked(3 * width + 2, 0xA5);
      kernels.join(in, &joined[1], width);
      kernels.joinThroughTables(in, tables, &looked[1], width);
      std::vector<std::uint8_t> inPlace = raw;
      kernels.rawThroughTables(&inPlace[1], tables, width);
      for (std::size_t x = 0; x < width; ++x) {
        for (std::size_t c = 0; c < 3; ++c) {
          const std::uint8_t byte = raw[1 + 3 * x + c];
          const std::uint8_t* planeStart[] = {rgb.first, rgb.second, rgb.third};
          // Counting up from kRed relies on green and blue following it in that order.
          const std::uint8_t want = tables[static_cast<std::size_t>(kRed) + c][byte];
          ASSERT_EQ(planeStart[c][x], byte) << "width " << width;
          ASSERT_EQ(joined[1 + 3 * x + c], byte) << "width " << width;
          ASSERT_EQ(looked[1 + 3 * x + c], want) << "width " << width;
          ASSERT_EQ(inPlace[1 + 3 * x + c], want) << "width " << width;
        }
      }
      EXPECT_EQ(planes[width + 1], 0xA5);
      EXPECT_EQ(joined.back(), 0xA5);
      EXPECT_EQ(looked.back(), 0xA5);
      // This line began as a copy of raw, so its guard is raw's last byte, not 0xA5.
      EXPECT_EQ(inPlace.back(), raw.back());
    }
  }
}

}  // namespace
}  // namespace kuv
