// The line loop: read ahead one line into the window, compose and write the middle line.
#include "pipeline/line_pipeline.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "colour/hsv_lines.h"
#include "colour/matrix_lines.h"
#include "pipeline/mask_lines.h"
#include "pipeline/raw_lines.h"
#include "run_end.h"

namespace kuv {
namespace {

// Everything the loop needs, settled before the first line: the stages of the run as
// whole-line kernels, and the tables that can be left out because they change nothing.
struct LineRun {
  const ImageStreams& streams;
  const LinePlan& plan;
  LineBuffers& buffers;
  std::size_t width = 0;
  int height = 0;
  RawLineKernels raw{};
  RgbTableStage rgbTables{};
  TableLine lookUp = nullptr;
  RgbToHsvLine toHsv = nullptr;
  HsvToRgbLine toRgb = nullptr;
  MatrixLines rgbMatrix{};
  MatrixLines hsvMatrix{};
  RankLine rank = nullptr;
  OperatorLines valueOperator{};
  bool hueTable = false;
  bool saturationTable = false;
  bool valueTable = false;
  // Without HSV the window is two raw lines: the one to write and the one read ahead.
  std::uint8_t* currentRaw = nullptr;
  std::uint8_t* belowRaw = nullptr;
};

std::uint8_t* planeOf(PlaneLine* line) {
  return line->data() + 1;  // element of column 0
}

PlaneTrio belowPlanes(const LineBuffers& buffers) {
  return {planeOf(buffers.rings[0].below), planeOf(buffers.rings[1].below),
          planeOf(buffers.rings[2].below)};
}

PlaneTrio scratchTrio(LineBuffers& buffers, std::size_t first) {
  return {buffers.scratch[first].data(), buffers.scratch[first + 1].data(),
          buffers.scratch[first + 2].data()};
}

ConstPlaneTrio constant(PlaneTrio planes) {
  return {planes.first, planes.second, planes.third};
}

// A raw line without HSV, in place: the RGB matrix and the R, G and B tables.
void processRawLine(LineRun& run, std::uint8_t* line) {
  const std::size_t width = run.width;
  if (run.plan.useRgbMatrix) {
    const PlaneTrio rgb = scratchTrio(run.buffers, 0);
    const PlaneTrio moved = scratchTrio(run.buffers, 3);
    run.raw.split(line, rgb, width);
    run.rgbMatrix.apply(constant(rgb), moved, width);
    run.rgbTables.join(moved, line, width);
  } else {
    run.rgbTables.onRawLine(line, scratchTrio(run.buffers, 0), width);
  }
}

// The raw line into the below planes: RGB matrix, RGB to HSV, HSV matrix, and the H and S
// tables, which may act here because only the same column of the same line reads them.
void readHsvLine(LineRun& run) {
  const std::size_t width = run.width;
  const PlaneTrio rgb = scratchTrio(run.buffers, 0);
  const PlaneTrio spare = scratchTrio(run.buffers, 3);
  const PlaneTrio below = belowPlanes(run.buffers);
  run.raw.split(run.buffers.rawLine.data(), rgb, width);
  ConstPlaneTrio source = constant(rgb);
  PlaneTrio hsv = spare;
  if (run.plan.useRgbMatrix) {
    run.rgbMatrix.apply(source, spare, width);
    source = constant(spare);
    hsv = rgb;
  }
  if (run.plan.useHsvMatrix) {
    run.toHsv(source, hsv, width, run.plan.hueOrigin);
    run.hsvMatrix.apply(constant(hsv), below, width);
  } else {
    run.toHsv(source, below, width, run.plan.hueOrigin);
  }
  if (run.hueTable) {
    run.lookUp(below.first, run.plan.tables[kHue], below.first, width);
  }
  if (run.saturationTable) {
    run.lookUp(below.second, run.plan.tables[kSaturation], below.second, width);
  }
}

// Mask operation on V, the V table, HSV to RGB and the R, G and B tables, into the raw line.
void writeHsvLine(LineRun& run) {
  const std::size_t width = run.width;
  const MaskSettings& mask = run.plan.mask;
  PlaneRing& valueRing = run.buffers.rings[2];
  std::uint8_t* masked = run.buffers.scratch[0].data();
  if (mask.preSmooth) {
    smoothBelowLine(valueRing, width);
  }
  const ValueWindow window{valueRing.above->data(), valueRing.current->data(),
                           valueRing.below->data()};
  const std::uint8_t* value = planeOf(valueRing.current);
  if (mask.rankSelect) {
    run.rank(window, masked, width);
    value = masked;
  } else if (mask.useOperator) {
    run.valueOperator.apply(window, masked, width);
    value = masked;
  }
  if (run.valueTable) {
    run.lookUp(value, run.plan.tables[kValue], masked, width);
    value = masked;
  }
  const PlaneTrio rgb = scratchTrio(run.buffers, 1);
  const ConstPlaneTrio hsv{planeOf(run.buffers.rings[0].current),
                           planeOf(run.buffers.rings[1].current), value};
  run.toRgb(hsv, rgb, width);
  run.rgbTables.join(rgb, run.buffers.rawLine.data(), width);
}

void settleKernels(LineRun& run) {
  const LinePlan& plan = run.plan;
  const VectorLevel level = plan.vectorLevel;
  const ChannelTables& tables = plan.tables;
  run.raw = rawLineKernels(level);
  run.rgbTables = RgbTableStage(tables, level);
  run.lookUp = tableLine(level);
  run.toHsv = rgbToHsvLine(level);
  run.toRgb = hsvToRgbLine(level);
  run.rgbMatrix = rgbMatrixLines(plan.rgbMatrix, level);
  run.hsvMatrix = hsvMatrixLines(plan.hsvMatrix, plan.hueOrigin, level);
  run.rank = rankLine(plan.mask.rank, level);
  run.valueOperator = operatorLines(plan.operatorSet, plan.mask.absoluteOperator, level);
  run.hueTable = !isIdentity(tables[kHue]);
  run.saturationTable = !isIdentity(tables[kSaturation]);
  run.valueTable = !isIdentity(tables[kValue]);
  run.currentRaw = run.buffers.rawLine.data();
  run.belowRaw = run.buffers.nextRawLine.data();
}

void showProgress(std::FILE* console, int linesLeft) {
  std::fprintf(console, "%4d line(s) left\r", linesLeft);
  std::fflush(console);
}

void readLine(const LineRun& run, std::uint8_t* line) {
  const std::size_t lineSize = run.width * 3;
  if (std::fread(line, 1, lineSize, run.streams.input) != lineSize) {
    endRun(ExitCode::kFile, errorLine("Abnormal end of " + run.streams.inputName));
  }
}

// Flushed per line so that a full disk shows at the line it refuses.
void writeLine(const LineRun& run, const std::uint8_t* line) {
  const std::size_t lineSize = run.width * 3;
  std::FILE* output = run.streams.output;
  if (std::fwrite(line, 1, lineSize, output) != lineSize || std::fflush(output) != 0) {
    endRun(ExitCode::kFile, "\r\n" + errorLine("Can't write " + run.streams.outputName));
  }
}

// Elements 0 .. width+1 of one plane line into another.
void copyPlane(const PlaneLine& from, PlaneLine& to, std::size_t width) {
  std::copy_n(from.begin(), width + 2, to.begin());
}

// Brings the next input line (or the bottom copy) into below; the first pass
// also makes the top copy and reads one line more.
void fillPlaneWindow(LineRun& run, int& linesLeft) {
  const std::size_t width = run.width;
  do {
    --linesLeft;
    rotateRings(run.buffers);
    if (linesLeft < 0) {
      for (PlaneRing& ring : run.buffers.rings) {
        copyPlane(*ring.current, *ring.below, width);
      }
    } else {
      readLine(run, run.buffers.rawLine.data());
      readHsvLine(run);
    }
    for (PlaneRing& ring : run.buffers.rings) {
      PlaneLine& below = *ring.below;
      below[0] = below[1];
      below[width + 1] = below[width];
    }
    if (linesLeft == run.height - 1) {
      for (PlaneRing& ring : run.buffers.rings) {
        copyPlane(*ring.below, *ring.current, width);
      }
    }
  } while (linesLeft >= run.height - 1);
}

// The same reads at the same moments as fillPlaneWindow, with no planes: nothing reads
// a neighbour, so the top and bottom copies are not needed.
void fillRawWindow(LineRun& run, int& linesLeft) {
  do {
    --linesLeft;
    std::swap(run.currentRaw, run.belowRaw);
    if (linesLeft >= 0) {
      readLine(run, run.belowRaw);
      processRawLine(run, run.belowRaw);
    }
  } while (linesLeft >= run.height - 1);
}

}  // namespace

void runLinePipeline(const ImageStreams& streams, ImageGeometry geometry, const LinePlan& plan,
                     LineBuffers& buffers) {
  if (geometry.width < 1 || geometry.height < 1) {
    return;
  }
  if (!fitsWidth(buffers, geometry.width)) {
    buffers = allocateLineBuffers(geometry);
  }
  // Lines are written whole and flushed one by one: unbuffered, each is one write call.
  // Only a stream on a file descriptor: memory streams keep their data in their buffer.
  if (fileno(streams.output) >= 0) {
    std::setvbuf(streams.output, nullptr, _IONBF, 0);
  }
  LineRun run{streams, plan, buffers};
  run.width = static_cast<std::size_t>(geometry.width);
  run.height = geometry.height;
  settleKernels(run);
  int linesLeft = geometry.height;  // input lines not yet read; -1 after the bottom copy
  while (linesLeft >= 0) {
    showProgress(streams.console, linesLeft);
    if (plan.needHsv) {
      fillPlaneWindow(run, linesLeft);
      writeHsvLine(run);
      writeLine(run, buffers.rawLine.data());
    } else {
      fillRawWindow(run, linesLeft);
      writeLine(run, run.currentRaw);
    }
  }
}

}  // namespace kuv
