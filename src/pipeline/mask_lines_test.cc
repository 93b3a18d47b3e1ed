// The whole-line mask operations against selectRank, applyOperator and smoothBelow.
#include "pipeline/mask_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pipeline/mask_operations.h"
#include "test_support.h"

namespace kuv {
namespace {

// Three V lines of a window, each with its two edge elements.
struct Window {
  // The lines start zeroed, edge elements included, so elements a test leaves unset have a known
  // value.
  explicit Window(std::size_t width) : above(width + 2), current(width + 2), below(width + 2) {}
  std::vector<std::uint8_t> above, current, below;
  std::size_t width() const { return above.size() - 2; }
  ValueWindow view() const { return {above.data(), current.data(), below.data()}; }
  // The ring points into this window, so it must not outlive it; smoothing through it changes the
  // window itself.
  PlaneRing ring() { return {&above, &current, &below}; }
  // Element x holds column x-1, so the nine values are centred on element x + 1, which is image
  // column x.
  Neighbourhood at(std::size_t x) const {
    return {above[x],       above[x + 1], above[x + 2], current[x],  current[x + 1],
            current[x + 2], below[x],     below[x + 1], below[x + 2]};
  }
};

// Every neighbourhood of values 0, 1 and 2 sits at x = 3k + 1 on its own three columns;
// for minima and maxima alone that proves every input (any 0-1 input is among them).
Window everySmallNeighbourhood() {
  // Three columns for each neighbourhood make a line of 59049 pixels. The columns between the
  // centres are checked too, with values mixed from two neighbourhoods.
  constexpr std::size_t kCount = 19683;  // 3^9
  Window window(3 * kCount);
  for (std::size_t k = 0; k < kCount; ++k) {
    // The base-3 digits of k fill the nine places in reading order, lowest digit first: k = 5
    // gives 2, 1 and then seven zeros.
    std::size_t digits = k;
    std::vector<std::uint8_t>* rows[] = {&window.above, &window.current, &window.below};
    for (std::vector<std::uint8_t>* row : rows) {
      for (std::size_t column = 0; column < 3; ++column) {
        (*row)[3 * k + 1 + column] = static_cast<std::uint8_t>(digits % 3);
        digits /= 3;
      }
    }
  }
  return window;
}

// Random bytes; every other window from a spread of four values, for many ties.
Window randomWindow(std::size_t width, std::mt19937& random, unsigned spread) {
  Window window(width);
  for (std::vector<std::uint8_t>* row : {&window.above, &window.current, &window.below}) {
    for (std::uint8_t& value : *row) {
      // A spread of 256 allows every byte, one of 4 only the values 0 to 3.
      value = static_cast<std::uint8_t>(random() % spread);
    }
  }
  return window;
}

std::vector<Window> testWindows() {
  // The seed is fixed, so a failure repeats with the same windows.
  std::mt19937 random(11);
  std::vector<Window> windows{everySmallNeighbourhood()};
  // A vectorised loop may treat the last columns apart from the rest, so the widths 1 to 40 give
  // it short lines and remainders of many sizes.
  for (std::size_t width = 1; width <= 40; ++width) {
    windows.push_back(randomWindow(width, random, width % 2 == 0 ? 256 : 4));
  }
  windows.push_back(randomWindow(4097, random, 256));
  return windows;
}

TEST(MaskLinesTest, RankLinesMatchSelectRank) {
  const std::vector<Window> windows = testWindows();
  for (const VectorLevel level : hostVectorLevels()) {
    for (int rank = 0; rank <= 10; ++rank) {  // 0 and 10 are taken as the ends
      const RankLine line = rankLine(rank, level);
      for (const Window& window : windows) {
        // One element more than the line needs holds a 7; the check after the loop sees a kernel
        // that changes it.
        std::vector<std::uint8_t> out(window.width() + 1, 7);
        line(window.view(), out.data(), window.width());
        for (std::size_t x = 0; x < window.width(); ++x) {
          // selectRank receives the same unclamped rank, so both sides must take 0 as 1 and 10 as
          // 9.
          ASSERT_EQ(out[x], selectRank(window.at(x), rank))
              << "rank " << rank << " x " << x << " width " << window.width();
        }
        ASSERT_EQ(out.back(), 7) << "wrote past the line";
      }
    }
  }
}

struct NamedOperator {
  const char* name;
  CoefficientSet set;
  // The answer expected of fitsLineOperator: true for the vectorised loop, false for the
  // pixel-by-pixel one.
  bool fits;
};

// laplacian, ninths and the 16-bit edge run on 16-bit sums, the next four on 32-bit ones.
const NamedOperator kOperators[] = {
    {"laplacian", {{0, -32, 0, -32, 128, -32, 0, -32, 0}, 32, 0}, true},
    {"ninths", {{14, 14, 14, 14, 14, 14, 14, 14, 14}, 128, 3}, true},
    // 16-bit sums up to the edge: +-32640 plus a bias of 127.
    {"16-bit edge", {{0, 0, 0, 0, 128, 0, -64, -64, 0}, 1, 127}, true},
    {"16-bit ends", {{32767, -32768, 32767, -32768, 32767, -32768, 32767, 1, -1}, 1, 0}, true},
    {"large divisor, bias", {{-32768, 0, 0, 0, 0, 0, 0, 0, 32767}, 1 << 30, -300}, true},
    {"negative bias", {{0, 0, 0, 0, 128, 0, 0, 0, 0}, 128, -32767}, true},
    {"beyond 16 bits", {{40000, 0, 0, 0, -2000000000, 0, 0, 0, 9}, 1, 5}, false},
    {"odd divisor", {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 0}, false},
    {"huge bias", {{1, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 2000000000}, false},
};

TEST(MaskLinesTest, OperatorLinesMatchApplyOperator) {
  std::vector<Window> windows = testWindows();
  std::mt19937 random(12);
  // Values at both ends of the byte range drive the sums towards their limits, where a sum type
  // that is too narrow would show.
  Window extremes(300);  // only 0, 1, 254 and 255: the sums' ends
  for (std::vector<std::uint8_t>* row : {&extremes.above, &extremes.current, &extremes.below}) {
    for (std::uint8_t& value : *row) {
      const std::uint8_t ends[] = {0, 1, 254, 255};
      value = ends[random() % 4];
    }
  }
  windows.push_back(extremes);
  for (const VectorLevel level : hostVectorLevels()) {
    for (const NamedOperator& named : kOperators) {
      // This pins the path taken. Without it, a set meant for the vectorised loop could fall back
      // to applyOperator and the comparison below would compare that function with itself.
      EXPECT_EQ(fitsLineOperator(named.set), named.fits) << named.name;
      for (const bool absolute : {false, true}) {
        const OperatorLines lines = operatorLines(named.set, absolute, level);
        for (const Window& window : windows) {
          std::vector<std::uint8_t> out(window.width());
          lines.apply(window.view(), out.data(), window.width());
          for (std::size_t x = 0; x < window.width(); ++x) {
            ASSERT_EQ(out[x], applyOperator(window.at(x), named.set, absolute))
                << named.name << (absolute ? " -w" : "") << " x " << x;
          }
        }
      }
    }
  }
}

// Every width up to a few chunks of lanes, and lines of all 255s, where the carries of the
// merged floors are longest.
TEST(MaskLinesTest, SmoothingTheLineMatchesSmoothingEachColumn) {
  std::mt19937 random(13);
  std::vector<std::size_t> widths;
  for (std::size_t width = 1; width <= 1100; width += width < 40 ? 1 : 37) {
    widths.push_back(width);
  }
  widths.insert(widths.end(), {511, 512, 513, 1023, 1024, 4096, 4097});
  for (const VectorLevel level : hostVectorLevels()) {
    const SmoothLine smooth = smoothLine(level);
    for (const std::size_t width : widths) {
      for (const unsigned limit : {256u, 4u, 1u}) {
        Window line = randomWindow(width, random, limit);
        if (limit == 1) {  // all 255s
          std::fill(line.current.begin(), line.current.end(), 255);
          std::fill(line.below.begin(), line.below.end(), 255);
        }
        Window column = line;
        PlaneRing lineRing = line.ring();
        smoothBelowLine(lineRing, width, smooth);
        PlaneRing columnRing = column.ring();
        for (std::size_t x = 0; x < width; ++x) {
          smoothBelow(columnRing, static_cast<int>(x));
        }
        ASSERT_EQ(line.below, column.below)
            << "width " << width << ", values below " << limit << ", level " << int(level);
        EXPECT_EQ(line.current, column.current);
      }
    }
  }
}

}  // namespace
}  // namespace kuv
