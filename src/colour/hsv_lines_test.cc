// The whole-line HSV conversions against the pixel functions, over every input they can get.
#include "colour/hsv_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "colour/hsv.h"
#include "test_support.h"

namespace kuv {
namespace {

// Runs the whole-line converters and compares their output bytes with rgbToHsv and hsvToRgb. A
// Line owns three planes of equal length and hands out pointers into them, which stay valid while
// the Line lives and its vectors are not resized. The two sweeps hold one channel fixed per line
// and let the 65536 pixels run through the other two, once per distinct kernel. The last test
// takes every host level over short random lines, with a spare byte behind each output plane.
struct Line {
  explicit Line(std::size_t count) : a(count), b(count), c(count) {}
  std::vector<std::uint8_t> a, b, c;
  PlaneTrio planes(std::size_t offset = 0) {
    return {a.data() + offset, b.data() + offset, c.data() + offset};
  }
  ConstPlaneTrio input(std::size_t offset = 0) {
    return {a.data() + offset, b.data() + offset, c.data() + offset};
  }
};

constexpr std::size_t kSquare = 1 << 16;  // one line per first channel value

// The kernels of the levels this host runs, each once.
template <typename Kernel>
std::vector<Kernel> distinctKernels(Kernel (*kernelFor)(VectorLevel)) {
  std::vector<Kernel> kernels;
  for (const VectorLevel level : hostVectorLevels()) {
    const Kernel kernel = kernelFor(level);
    // Kernels are compared by address, so two levels that share a copy add it once and the sweep
    // of 2^24 pixels is not repeated.
    if (std::find(kernels.begin(), kernels.end(), kernel) == kernels.end()) {
      kernels.push_back(kernel);
    }
  }
  return kernels;
}

// The origin reaches only greys, so the other origins are checked on greys alone.
TEST(HsvLinesTest, EveryColourGivesTheStoredHsvOfThePixelFunction) {
  for (const RgbToHsvLine convert : distinctKernels(rgbToHsvLine)) {
    // A negative origin makes the greys wrap as well: -30 is stored as 226.
    constexpr std::int16_t kOrigin = -30;
    Line rgb(kSquare);
    Line hsv(kSquare);
    for (int r = 0; r < 256; ++r) {
      for (std::size_t k = 0; k < kSquare; ++k) {
        rgb.a[k] = static_cast<std::uint8_t>(r);
        // The high byte of k is green and the low byte blue, so one line holds each pair once: k =
        // 4660 gives green 18 and blue 52.
        rgb.b[k] = static_cast<std::uint8_t>(k >> 8);
        rgb.c[k] = static_cast<std::uint8_t>(k);
      }
      convert(rgb.input(), hsv.planes(), kSquare, kOrigin);
      for (std::size_t k = 0; k < kSquare; ++k) {
        const Hsv want = rgbToHsv(rgb.a[k], rgb.b[k], rgb.c[k], kOrigin);
        // The pixel function returns a signed hue, so it is reduced to a byte before the
        // comparison: -43 matches a stored 213.
        ASSERT_TRUE(hsv.a[k] == static_cast<std::uint8_t>(want.hue) &&
                    hsv.b[k] == want.saturation && hsv.c[k] == want.value)
            << r << "," << int{rgb.b[k]} << "," << int{rgb.c[k]};
      }
    }
    // These origins reach past a byte at both ends; only the low 8 bits are stored, so 300 becomes
    // 44, -32768 becomes 0 and 32767 becomes 255.
    for (const int o : {0, 21, 300, -32768, 32767}) {
      const auto origin = static_cast<std::int16_t>(o);
      Line greys(256);
      for (std::size_t k = 0; k < 256; ++k) {
        greys.a[k] = greys.b[k] = greys.c[k] = static_cast<std::uint8_t>(k);
      }
      // hsv is longer than this line, so only its first 256 pixels are rewritten and may be
      // checked.
      convert(greys.input(), hsv.planes(), 256, origin);
      for (std::size_t k = 0; k < 256; ++k) {
        ASSERT_TRUE(hsv.a[k] == static_cast<std::uint8_t>(origin) && hsv.b[k] == 0 && hsv.c[k] == k)
            << "grey " << k << " origin " << o;
      }
    }
  }
}

TEST(HsvLinesTest, EveryStoredTripleGivesTheRgbOfThePixelFunction) {
  for (const HsvToRgbLine convert : distinctKernels(hsvToRgbLine)) {
    Line hsv(kSquare);
    Line rgb(kSquare);
    for (int h = 0; h < 256; ++h) {
      // Saturation and value take the two bytes of k. All 256 hues are valid input here, including
      // those that rgbToHsv seldom or never yields.
      for (std::size_t k = 0; k < kSquare; ++k) {
        hsv.a[k] = static_cast<std::uint8_t>(h);
        hsv.b[k] = static_cast<std::uint8_t>(k >> 8);
        hsv.c[k] = static_cast<std::uint8_t>(k);
      }
      convert(hsv.input(), rgb.planes(), kSquare);
      for (std::size_t k = 0; k < kSquare; ++k) {
        const Rgb want = hsvToRgb(hsv.a[k], hsv.b[k], hsv.c[k]);
        ASSERT_TRUE(rgb.a[k] == want.red && rgb.b[k] == want.green && rgb.c[k] == want.blue)
            << h << "," << int{hsv.b[k]} << "," << int{hsv.c[k]};
      }
    }
  }
}

// Short lines and lines that start off alignment run the loops' scalar ends.
TEST(HsvLinesTest, ShortAndUnalignedLinesConvertEveryPixel) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(5);
  for (const VectorLevel level : hostVectorLevels()) {
    // Lengths run from an empty line to 70, past two 32-byte AVX2 registers, so whole vectors and
    // leftovers of many sizes both occur.
    for (std::size_t count = 0; count <= 70; ++count) {
      const std::size_t offset = count % 4;
      Line in(count + offset);
      // One element more than the line needs: the last byte of each plane is the guard.
      Line out(count + offset + 1);
      for (std::size_t k = 0; k < in.a.size(); ++k) {
        in.a[k] = static_cast<std::uint8_t>(random());
        in.b[k] = static_cast<std::uint8_t>(random());
        in.c[k] = static_cast<std::uint8_t>(random());
      }
      const std::array<std::uint8_t, 3> guard{out.a[count + offset], out.b[count + offset],
                                              out.c[count + offset]};
      rgbToHsvLine(level)(in.input(offset), out.planes(offset), count, 21);
      for (std::size_t k = offset; k < offset + count; ++k) {
        const Hsv want = rgbToHsv(in.a[k], in.b[k], in.c[k], 21);
        ASSERT_EQ(out.a[k], static_cast<std::uint8_t>(want.hue)) << count;
        ASSERT_EQ(out.b[k], want.saturation) << count;
      }
      // The same random bytes now serve as stored H, S and V, and out is overwritten, so the
      // results of the first conversion have to be checked before this call.
      hsvToRgbLine(level)(in.input(offset), out.planes(offset), count);
      for (std::size_t k = offset; k < offset + count; ++k) {
        ASSERT_EQ(out.c[k], hsvToRgb(in.a[k], in.b[k], in.c[k]).blue) << count;
      }
      // Read after both conversions, so one comparison covers the two kernels.
      const std::array<std::uint8_t, 3> after{out.a[count + offset], out.b[count + offset],
                                              out.c[count + offset]};
      EXPECT_EQ(after, guard) << "wrote past the line of " << count;
    }
  }
}

}  // namespace
}  // namespace kuv
