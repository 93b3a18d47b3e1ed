// Micro-benchmarks of the per-line stages, in megapixels per second, for each kernel level
// the host runs and for the pixel functions they stand in for.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "colour/hsv.h"
#include "colour/hsv_lines.h"
#include "colour/matrix_lines.h"
#include "colour/matrix_transforms.h"
#include "colour/table_lines.h"
#include "pipeline/line_pipeline.h"
#include "pipeline/line_window.h"
#include "pipeline/mask_lines.h"
#include "pipeline/mask_operations.h"
#include "pipeline/raw_lines.h"

namespace kuv {
namespace {

// Times line kernels and, beside them, pixel-at-a-time loops over the same random planes. A body
// that takes a level argument passes it through levelOf, fetches that level's kernel outside the
// timed loop, and gives runLines a lambda that handles one line per iteration. The planes live for
// the whole process and some benchmarks write over what they read, so their contents carry over
// from one benchmark to the next.
constexpr std::size_t kWidth = 4096;  // pixels per line, as in the whole-process benchmark

// Random planes and window lines of one width, the same for every benchmark.
struct LineData {
  // One generator fills the vectors in list order, so the fixed seed and that order together
  // decide the contents. raw holds three bytes per pixel. The others have two bytes beyond kWidth
  // because at(x) reads up to x + 2: for the last pixel, 4095, that is index 4097 of 4098.
  LineData() {
    std::mt19937 random(1);
    for (std::vector<std::uint8_t>* line :
         {&raw, &a, &b, &c, &d, &e, &f, &above, &current, &below}) {
      line->resize(line == &raw ? 3 * kWidth : kWidth + 2);
      for (std::uint8_t& byte : *line) {
        byte = static_cast<std::uint8_t>(random());
      }
    }
    tables = identityTables();
    // The three channels get the same inverting table (0 becomes 255, 255 becomes 0), so a single
    // table can serve the whole raw line. A second pass over the same bytes restores them.
    for (std::size_t k = 0; k < 256; ++k) {
      tables[kRed][k] = tables[kGreen][k] = tables[kBlue][k] = static_cast<std::uint8_t>(255 - k);
    }
  }
  // Inputs come from a, b and c and results go to d, e and f, so a conversion leaves its own input
  // unchanged between iterations.
  ConstPlaneTrio in() const { return {a.data(), b.data(), c.data()}; }
  PlaneTrio out() { return {d.data(), e.data(), f.data()}; }
  ValueWindow window() const { return {above.data(), current.data(), below.data()}; }
  // The centre is x + 1 in the stored lines, so x = 0 needs no byte before their start.
  Neighbourhood at(std::size_t x) const {
    return {above[x],       above[x + 1], above[x + 2], current[x],  current[x + 1],
            current[x + 2], below[x],     below[x + 1], below[x + 2]};
  }
  std::vector<std::uint8_t> raw, a, b, c, d, e, f, above, current, below;
  ChannelTables tables;
};

// The planes are built at the first call and handed out by reference, so a write through it is
// seen by every later caller.
LineData& data() {
  static LineData lines;
  return lines;
}

// Runs one line per iteration and reports megapixels per second.
template <typename Line>
void runLines(benchmark::State& state, Line line) {
  for (auto _ : state) {
    line();
    // Makes the compiler assume that memory is read here, so stores whose results nobody uses
    // still happen in each iteration.
    benchmark::ClobberMemory();
  }
  // The counter holds one iteration's share, 0.004096 megapixels; the library multiplies it by the
  // iterations and divides by the time. For example, 1000 lines in 1 ms give 4096 MP/s.
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth) * 1e-6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

// The level of argument 0 (0 baseline, 1 AVX2, 2 AVX-512); false when the host lacks it.
bool levelOf(benchmark::State& state, VectorLevel& level) {
  const std::vector<VectorLevel> levels = vectorLevelsUpTo(hostVectorLevel());
  const auto index = static_cast<std::size_t>(state.range(0));
  // The argument is an index into the host's levels: with two levels, argument 2 is skipped. level
  // then stays as it was, and the caller must not go on to fetch a kernel.
  if (index >= levels.size()) {
    state.SkipWithError("level not on this host");
    return false;
  }
  level = levels[index];
  return true;
}

// One table for R, G and B (as -g2.2 makes), over the raw line in place.
void tableOnlyLineBench(benchmark::State& state) {
  VectorLevel level{};
  if (levelOf(state, level)) {
    const TableLine lookUp = tableLine(level);
    runLines(state, [&] {
      // With one table the channel of a byte doesn't matter, so the line is handled as 12288
      // separate bytes.
      lookUp(data().raw.data(), data().tables[kRed], data().raw.data(), 3 * kWidth);
    });
  }
}

// Three different tables, a pixel at a time (the baseline's way).
void tablesPerPixelBench(benchmark::State& state) {
  const RawLineKernels kernels = rawLineKernels(VectorLevel::kBaseline);
  ChannelTables tables = data().tables;
  // Green now maps 0 to 1 instead of 255, so the three tables are no longer equal. The change is
  // made in a local copy, which keeps the shared tables equal for tableOnlyLineBench.
  tables[kGreen][0] = 1;
  runLines(state, [&] { kernels.rawThroughTables(data().raw.data(), tables, kWidth); });
}

void splitAndJoinBench(benchmark::State& state) {
  VectorLevel level{};
  if (levelOf(state, level)) {
    const RawLineKernels kernels = rawLineKernels(level);
    runLines(state, [&] {
      kernels.split(data().raw.data(), data().out(), kWidth);
      // join takes a, b and c, not the planes split has just written, so the two calls share only
      // raw.
      kernels.join(data().in(), data().raw.data(), kWidth);
    });
  }
}

void rgbToHsvLinesBench(benchmark::State& state) {
  VectorLevel level{};
  if (levelOf(state, level)) {
    const RgbToHsvLine line = rgbToHsvLine(level);
    runLines(state, [&] { line(data().in(), data().out(), kWidth, 0); });
  }
}

void rgbToHsvPixelsBench(benchmark::State& state) {
  runLines(state, [] {
    LineData& d = data();
    for (std::size_t x = 0; x < kWidth; ++x) {
      const Hsv hsv = rgbToHsv(d.a[x], d.b[x], d.c[x], 0);
      // Hue is narrowed to a byte to fit its plane, as the other two results do.
      d.d[x] = static_cast<std::uint8_t>(hsv.hue);
      d.e[x] = hsv.saturation;
      d.f[x] = hsv.value;
    }
  });
}

void hsvToRgbLinesBench(benchmark::State& state) {
  VectorLevel level{};
  if (levelOf(state, level)) {
    const HsvToRgbLine line = hsvToRgbLine(level);
    runLines(state, [&] { line(data().in(), data().out(), kWidth); });
  }
}

void hsvToRgbPixelsBench(benchmark::State& state) {
  runLines(state, [] {
    LineData& d = data();
    for (std::size_t x = 0; x < kWidth; ++x) {
      const Rgb rgb = hsvToRgb(d.a[x], d.b[x], d.c[x]);
      d.d[x] = rgb.red;
      d.e[x] = rgb.green;
      d.f[x] = rgb.blue;
    }
  });
}

void medianLinesBench(benchmark::State& state) {
  VectorLevel level{};
  if (levelOf(state, level)) {
    // Rank 5 of the nine neighbours is the median: four values rank before it and four after.
    const RankLine line = rankLine(5, level);
    runLines(state, [&] { line(data().window(), data().d.data(), kWidth); });
  }
}

void medianPixelsBench(benchmark::State& state) {
  runLines(state, [] {
    for (std::size_t x = 0; x < kWidth; ++x) {
      data().d[x] = selectRank(data().at(x), 5);
    }
  });
}

// The weights sum to zero (128 - 4 * 32), so the weighted sum over a flat area is zero.
const CoefficientSet kLaplacian{{0, -32, 0, -32, 128, -32, 0, -32, 0}, 32, 0};

void operatorLinesBench(benchmark::State& state) {
  VectorLevel level{};
  if (levelOf(state, level)) {
    const OperatorLines lines = operatorLines(kLaplacian, false, level);
    runLines(state, [&] { lines.apply(data().window(), data().d.data(), kWidth); });
  }
}

void operatorPixelsBench(benchmark::State& state) {
  runLines(state, [] {
    for (std::size_t x = 0; x < kWidth; ++x) {
      data().d[x] = applyOperator(data().at(x), kLaplacian, false);
    }
  });
}

// Smoothing rewrites its below line, so the values drift; the work per pixel does not.
void smoothingLineBench(benchmark::State& state) {
  VectorLevel level{};
  if (!levelOf(state, level)) {
    return;
  }
  const SmoothLine smooth = smoothLine(level);
  PlaneRing ring{&data().above, &data().current, &data().below};
  runLines(state, [&] { smoothBelowLine(ring, kWidth, smooth); });
}

void smoothingPixelsBench(benchmark::State& state) {
  PlaneRing ring{&data().above, &data().current, &data().below};
  runLines(state, [&] {
    for (std::size_t x = 0; x < kWidth; ++x) {
      smoothBelow(ring, static_cast<int>(x));
    }
  });
}

// The three rows are equal, so the weighted sums for red, green and blue are the same. Each row
// adds up to 38 + 75 + 15 = 128, the value given after the weights.
const CoefficientSet kLuma{{38, 75, 15, 38, 75, 15, 38, 75, 15}, 128, 0};

void matrixLinesBench(benchmark::State& state) {
  VectorLevel level{};
  if (levelOf(state, level)) {
    const MatrixLines lines = rgbMatrixLines(kLuma, level);
    runLines(state, [&] { lines.apply(data().in(), data().out(), kWidth); });
  }
}

void matrixPixelsBench(benchmark::State& state) {
  runLines(state, [] {
    LineData& d = data();
    for (std::size_t x = 0; x < kWidth; ++x) {
      const Rgb rgb = applyRgbMatrix({d.a[x], d.b[x], d.c[x]}, kLuma);
      d.d[x] = rgb.red;
      d.e[x] = rgb.green;
      d.f[x] = rgb.blue;
    }
  });
}

// Argument: 0 the baseline kernels, 1 the AVX2 ones, 2 the AVX-512 ones.
BENCHMARK(tableOnlyLineBench)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(tablesPerPixelBench);
BENCHMARK(splitAndJoinBench)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(rgbToHsvLinesBench)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(rgbToHsvPixelsBench);
BENCHMARK(hsvToRgbLinesBench)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(hsvToRgbPixelsBench);
BENCHMARK(medianLinesBench)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(medianPixelsBench);
BENCHMARK(operatorLinesBench)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(operatorPixelsBench);
BENCHMARK(smoothingLineBench)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(smoothingPixelsBench);
BENCHMARK(matrixLinesBench)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(matrixPixelsBench);

}  // namespace
}  // namespace kuv

// Defines main, so it has to stand outside the namespaces. The registrations above run during
// static initialisation, before main looks for benchmarks.
BENCHMARK_MAIN();
