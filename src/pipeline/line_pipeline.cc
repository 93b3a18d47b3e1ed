// The line loop: read ahead one line into the window, compose and write the middle line.
#include "pipeline/line_pipeline.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <system_error>

#include "colour/hsv_lines.h"
#include "colour/matrix_lines.h"
#include "host/processor_features.h"
#include "host/stop_signals.h"
#include "pipeline/image_input.h"
#include "pipeline/image_output.h"
#include "pipeline/line_progress.h"
#include "pipeline/mask_lines.h"
#include "pipeline/raw_lines.h"
#include "pipeline/unchanged_copy.h"
#include "pipeline/write_behind.h"
#include "run_end.h"

namespace kuv {

VectorLevel hostVectorLevel() {
  const ProcessorFeatures features = hostProcessorFeatures();
  return widestVectorLevel(features.avx2, features.avx512Permutes);
}
namespace {

// Everything the loop needs, settled before the first line: the stages of the run as
// whole-line kernels, the tables that can be left out because they change nothing, the
// input read in blocks and the output written in them, and the progress not yet shown.
struct LineRun {
  const ImageStreams& streams;
  const LinePlan& plan;
  LineBuffers& buffers;
  std::size_t width = 0;
  int height = 0;
  ImageInput input{};
  ImageOutput output{};
  // While the output is written behind, the stop signals wait on this thread, so that their
  // handler runs on the writer's, and no write follows what it removes or puts back
  // (host/stop_signals.h). Declared first, so that it ends after the writer.
  std::optional<HeldStops> stopsOnWriter{};
  std::optional<WriteBehind> writer{};  // set: the output is written behind, on its thread
  Progress progress{};
  RawLineKernels raw{};
  RgbTableStage rgbTables{};
  TableLine lookUp = nullptr;
  RgbToHsvLine toHsv = nullptr;
  HsvToRgbLine toRgb = nullptr;
  MatrixLines rgbMatrix{};
  MatrixLines hsvMatrix{};
  SmoothLine smooth = nullptr;
  RankLine rank = nullptr;
  OperatorLines valueOperator{};
  bool hueTable = false;
  bool saturationTable = false;
  bool valueTable = false;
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

// A raw line into the below planes: RGB matrix, RGB to HSV, HSV matrix, and the H and S
// tables, which may act here because only the same column of the same line reads them.
void readHsvLine(LineRun& run, const std::uint8_t* line) {
  const std::size_t width = run.width;
  const PlaneTrio rgb = scratchTrio(run.buffers, 0);
  const PlaneTrio spare = scratchTrio(run.buffers, 3);
  const PlaneTrio below = belowPlanes(run.buffers);
  run.raw.split(line, rgb, width);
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

// Mask operation on V, the V table, HSV to RGB and the R, G and B tables, into `line`.
void writeHsvLine(LineRun& run, std::uint8_t* line) {
  const std::size_t width = run.width;
  const MaskSettings& mask = run.plan.mask;
  PlaneRing& valueRing = run.buffers.rings[2];
  std::uint8_t* masked = run.buffers.scratch[0].data();
  if (mask.preSmooth) {
    smoothBelowLine(valueRing, width, run.smooth);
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
  run.rgbTables.join(rgb, line, width);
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
  run.smooth = smoothLine(level);
  run.rank = rankLine(plan.mask.rank, level);
  run.valueOperator = operatorLines(plan.operatorSet, plan.mask.absoluteOperator, level);
  run.hueTable = !isIdentity(tables[kHue]);
  run.saturationTable = !isIdentity(tables[kSaturation]);
  run.valueTable = !isIdentity(tables[kValue]);
}

// A refused write ends the run at the refused line, whose progress is the last shown.
[[noreturn]] void endAtRefusal(LineRun& run, std::size_t refused) {
  showProgress(run.progress, static_cast<int>(refused));
  endRun(ExitCode::kFile, "\r\n" + errorLine("Can't write " + run.streams.outputName));
}

// Writes the lines composed so far, or waits until they are written behind.
void writeOrEnd(LineRun& run) {
  std::optional<std::size_t> refused;
  if (run.writer) {
    run.writer->handOver(run.output);
    run.writer->awaitAll();
    refused = run.writer->refused();
  } else {
    refused = writeLines(run.output);
  }
  if (refused) {
    endAtRefusal(run, *refused);
  }
}

bool changesNoByte(const LinePlan& plan) {
  return !plan.needHsv && !plan.useRgbMatrix && isIdentity(plan.tables[kRed]) &&
         isIdentity(plan.tables[kGreen]) && isIdentity(plan.tables[kBlue]);
}

// The lines composed before it are written first: they would have been, before this read.
std::uint8_t* nextLine(LineRun& run) {
  if (run.writer) {  // the block read next may be one still to be written
    run.writer->awaitWritten(linesReadOver(run.input));
    if (const std::optional<std::size_t> refused = run.writer->refused()) {
      endAtRefusal(run, *refused);
    }
  }
  std::uint8_t* line = nextInputLine(run.input);
  if (line == nullptr) {
    writeOrEnd(run);
    showProgress(run.progress, run.progress.lastOwed);
    endRun(ExitCode::kFile, errorLine("Abnormal end of " + run.streams.inputName));
  }
  return line;
}

// Output line `line`, composed at `bytes`: written at once where a person watches, else
// with the rest of its block, which also shows the progress once it has waited long enough.
void putLine(LineRun& run, const std::uint8_t* bytes, int line) {
  addLine(run.output, bytes);
  if (run.progress.atOnce) {
    writeOrEnd(run);
  } else if (run.writer && blockIsComplete(run.output)) {
    run.writer->handOver(run.output);
    if (const std::optional<std::size_t> refused = run.writer->refused()) {
      endAtRefusal(run, *refused);
    }
    showProgressWhenDue(run.progress, static_cast<int>(run.writer->written()) - 1);
  } else if (blockIsComplete(run.output)) {
    writeOrEnd(run);
    showProgressWhenDue(run.progress, line);
  }
}

// The window of three plane lines: `current` the line to compose, `above` and `below` its
// neighbours. The lines are the rings of the buffers; here are the places of the raw lines
// of `current` (where it is composed) and `below`.
struct PlaneWindow {
  std::uint8_t* current = nullptr;
  std::uint8_t* below = nullptr;
};

// Elements 0 .. width+1 of one plane line into another.
void copyPlane(const PlaneLine& from, PlaneLine& to, std::size_t width) {
  std::copy_n(from.begin(), width + 2, to.begin());
}

void setBelowEdges(LineRun& run) {
  for (PlaneRing& ring : run.buffers.rings) {
    PlaneLine& below = *ring.below;
    below[0] = below[1];
    below[run.width + 1] = below[run.width];
  }
}

// Line 0 into below, and its top copy into current (above, after the next rotation).
void prime(LineRun& run, PlaneWindow& window) {
  window.below = nextLine(run);
  readHsvLine(run, window.below);
  setBelowEdges(run);
  for (PlaneRing& ring : run.buffers.rings) {
    copyPlane(*ring.below, *ring.current, run.width);
  }
}

// One line down: the next input line, or past the last one the bottom copy, into below.
void advance(LineRun& run, PlaneWindow& window, bool readAhead) {
  rotateRings(run.buffers);
  window.current = window.below;
  if (readAhead) {
    window.below = nextLine(run);
    readHsvLine(run, window.below);
  } else {
    for (PlaneRing& ring : run.buffers.rings) {
      copyPlane(*ring.current, *ring.below, run.width);
    }
  }
  setBelowEdges(run);
}

const std::uint8_t* compose(LineRun& run, PlaneWindow& window) {
  writeHsvLine(run, window.current);
  return window.current;
}

// Without HSV nothing reads a neighbour: the window is the line to write and the one read
// ahead, each finished in place in its input block.
struct RawWindow {
  std::uint8_t* current = nullptr;
  std::uint8_t* below = nullptr;
};

std::uint8_t* nextRawLine(LineRun& run) {
  std::uint8_t* line = nextLine(run);
  processRawLine(run, line);
  return line;
}

void prime(LineRun& run, RawWindow& window) {
  window.below = nextRawLine(run);
}

void advance(LineRun& run, RawWindow& window, bool readAhead) {
  window.current = window.below;
  if (readAhead) {
    window.below = nextRawLine(run);
  }
}

const std::uint8_t* compose(LineRun& /*run*/, RawWindow& window) {
  return window.current;
}

// One schedule for both windows. Each output line shows its progress, then reads the input
// line below it (the first also reads line 0 first) or makes the bottom copy, then is
// composed and written; so a missing input line ends the run after the progress of the line
// that needs it, and a refused write at its own line.
template <typename Window>
void runLines(LineRun& run, Window& window) {
  for (int line = 0; line < run.height; ++line) {
    oweProgress(run.progress, line);
    if (line == 0) {
      prime(run, window);
    }
    advance(run, window, line + 1 < run.height);
    putLine(run, compose(run, window), line);
  }
  writeOrEnd(run);
  showProgress(run.progress, run.height - 1);
}

// Off a terminal, an image of more than kWriteBehindBlocks whose lines cost more than table
// lookups is written behind, where a thread can be started; else the loop writes each block
// itself, with the same bytes and endings. For tables alone, handing the blocks over measured
// slower than writing them.
void writeBehind(LineRun& run) {
  const auto lines = static_cast<std::size_t>(run.height);
  if (run.progress.atOnce || lines <= kWriteBehindBlocks * run.input.blockLines ||
      !(run.plan.needHsv || run.plan.useRgbMatrix)) {
    return;
  }
  try {
    run.writer.emplace();  // before the hold, so that the thread takes the signals
    run.stopsOnWriter.emplace();
    run.input.slots = kInputSlots;
  } catch (const std::system_error&) {
  }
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
  // Lines are read and written in whole blocks, or one by one, each in one call that
  // reaches the file: unbuffered, so a refusal shows how many bytes were taken.
  if (streams.input.file != nullptr) {
    std::setvbuf(streams.input.file, nullptr, _IONBF, 0);
  }
  std::setvbuf(streams.output, nullptr, _IONBF, 0);
  LineRun run{streams, plan, buffers};
  run.width = static_cast<std::size_t>(geometry.width);
  run.height = geometry.height;
  run.input = imageInput(streams.input, buffers.inputBlocks, run.width * 3,
                         static_cast<std::size_t>(geometry.height));
  run.output = imageOutput(streams.output, run.width * 3, run.input.blockLines);
  run.progress = Progress{.console = streams.console,
                          .height = run.height,
                          .atOnce = streams.consoleIsTerminal,
                          .shownAt = ProgressClock::now()};
  if (!run.progress.atOnce && streams.input.file != nullptr && changesNoByte(plan) &&
      copyUnchanged(streams, geometry, run.progress)) {
    return;
  }
  settleKernels(run);
  writeBehind(run);
  if (plan.needHsv) {
    PlaneWindow window;
    runLines(run, window);
  } else {
    RawWindow window;
    runLines(run, window);
  }
}

}  // namespace kuv
