// The whole-line matrices against applyRgbMatrix and applyHsvMatrix over every input triple.
#include "colour/matrix_lines.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "colour/matrix_transforms.h"
#include "test_support.h"

namespace kuv {
namespace {

struct Planes {
  explicit Planes(std::size_t count) : a(count), b(count), c(count) {}
  std::vector<std::uint8_t> a, b, c;
  PlaneTrio out() { return {a.data(), b.data(), c.data()}; }
  ConstPlaneTrio in() const { return {a.data(), b.data(), c.data()}; }
};

constexpr std::size_t kSquare = 1 << 16;

using Check = std::function<bool(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t,
                                 std::uint8_t, std::uint8_t)>;

// Calls check(first, second, third, got...) for the triples of `lines` lines of 2^16: with
// 256 lines and no random source, every triple once, a line per first value.
void sweep(const MatrixLines& matrix, const Check& check, int lines, std::mt19937* random) {
  Planes in(kSquare);
  Planes out(kSquare);
  for (int line = 0; line < lines; ++line) {
    for (std::size_t k = 0; k < kSquare; ++k) {
      const auto bits = random != nullptr ? std::uint32_t((*random)())
                                          : std::uint32_t((std::size_t(line) << 16) | k);
      in.a[k] = static_cast<std::uint8_t>(bits >> 16);
      in.b[k] = static_cast<std::uint8_t>(bits >> 8);
      in.c[k] = static_cast<std::uint8_t>(bits);
    }
    matrix.apply(in.in(), out.out(), kSquare);
    for (std::size_t k = 0; k < kSquare; ++k) {
      if (!check(in.a[k], in.b[k], in.c[k], out.a[k], out.b[k], out.c[k])) {
        FAIL() << int{in.a[k]} << "," << int{in.b[k]} << "," << int{in.c[k]};
      }
    }
  }
}

struct NamedSet {
  const char* name;
  CoefficientSet set;
  bool fits;         // served by the vectorised loop
  bool everyTriple;  // swept over all 2^24 triples at the host's level
};

// Sets of the sample files (luma and mixed signs run on 16-bit sums, thirds with a row
// total of 129 on 32-bit ones), the 16-bit weight extremes, and some that only the pixel
// function serves.
const NamedSet kSets[] = {
    {"luma", {{38, 75, 15, 38, 75, 15, 38, 75, 15}, 128, 0}, true, true},
    {"thirds", {{43, 43, 43, 43, 43, 43, 43, 43, 43}, 128, 0}, true, false},
    {"mixed signs", {{96, -32, 0, -128, 0, 0, 0, -128, 128}, 64, 0}, true, false},
    {"16-bit ends", {{32767, -32768, 1, -32768, 32767, -1, 32767, 32767, 32767}, 1, 0}, true, true},
    {"beyond 16 bits", {{40000, 0, 0, 0, -40000, 0, 0, 0, 1}, 1, 0}, false, false},
    {"odd divisor", {{40, 80, 20, 10, 10, 10, 0, 0, 300}, 3, 0}, false, false},
};

VectorLevel lowerLevel(VectorLevel level) {
  return level == VectorLevel::kAvx512 ? VectorLevel::kAvx2 : VectorLevel::kBaseline;
}

using SetCheck = std::function<bool(const NamedSet&, std::uint8_t, std::uint8_t, std::uint8_t,
                                    std::uint8_t, std::uint8_t, std::uint8_t)>;

// Every triple for the marked sets in the kernel the host runs; 2^20 random triples otherwise.
// A level that runs the same kernel as a lower one is skipped.
template <typename Make>
void sweepEverySet(Make make, const SetCheck& check) {
  std::mt19937 random(3);
  const std::vector<VectorLevel> levels = hostVectorLevels();
  for (const VectorLevel level : levels) {
    for (const NamedSet& named : kSets) {
      SCOPED_TRACE(std::string(named.name) + " at level " + std::to_string(int(level)));
      EXPECT_EQ(fitsLineMatrix(named.set), named.fits);
      if (level != VectorLevel::kBaseline &&
          make(named.set, level).kernel == make(named.set, lowerLevel(level)).kernel) {
        continue;
      }
      const bool hostRunsIt =
          make(named.set, level).kernel == make(named.set, levels.back()).kernel;
      const bool every = named.everyTriple && hostRunsIt;
      const Check withSet = [&](std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t a2,
                                std::uint8_t b2,
                                std::uint8_t c2) { return check(named, a, b, c, a2, b2, c2); };
      sweep(make(named.set, level), withSet, every ? 256 : 16, every ? nullptr : &random);
    }
  }
}

TEST(MatrixLinesTest, RgbLinesMatchThePixelFunction) {
  sweepEverySet(rgbMatrixLines,
                [](const NamedSet& named, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                   std::uint8_t r2, std::uint8_t g2, std::uint8_t b2) {
                  const Rgb want = applyRgbMatrix({r, g, b}, named.set);
                  return want.red == r2 && want.green == g2 && want.blue == b2;
                });
}

TEST(MatrixLinesTest, HsvLinesMatchThePixelFunction) {
  constexpr std::int16_t kOrigin = -30;
  sweepEverySet([](const CoefficientSet& set,
                   VectorLevel level) { return hsvMatrixLines(set, kOrigin, level); },
                [](const NamedSet& named, std::uint8_t h, std::uint8_t s, std::uint8_t v,
                   std::uint8_t h2, std::uint8_t s2, std::uint8_t v2) {
                  const HsvBytes want = applyHsvMatrix(h, s, v, named.set, kOrigin);
                  return want.hue == h2 && want.saturation == s2 && want.value == v2;
                });
}

}  // namespace
}  // namespace kuv
