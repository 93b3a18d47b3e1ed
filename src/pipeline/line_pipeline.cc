// The line loop: read ahead one line into the window, compose and write the middle line.
#include "pipeline/line_pipeline.h"

#include <algorithm>
#include <cstddef>

#include "colour/hsv.h"
#include "colour/matrix_transforms.h"
#include "run_end.h"

namespace kuv {
namespace {

// One whole line through its stages; chosen once per run so that the pixel
// loops carry no tests of the settings.
using LineStage = void (*)(const LinePlan& plan, LineBuffers& buffers, std::size_t width);

enum class MaskKind { kNone, kRank, kOperator };

std::uint8_t* belowOf(LineBuffers& buffers, std::size_t ring) {
  return buffers.rings[ring].below->data() + 1;  // element of column 0
}

const std::uint8_t* currentOf(const LineBuffers& buffers, std::size_t ring) {
  return buffers.rings[ring].current->data() + 1;
}

// R, G, B (after the RGB matrix when asked) straight into the planes.
template <bool kRgbMatrix>
void readRgbLine(const LinePlan& plan, LineBuffers& buffers, std::size_t width) {
  const std::uint8_t* raw = buffers.rawLine.data();
  std::uint8_t* red = belowOf(buffers, 0);
  std::uint8_t* green = belowOf(buffers, 1);
  std::uint8_t* blue = belowOf(buffers, 2);
  for (std::size_t x = 0; x < width; ++x) {
    Rgb pixel{raw[3 * x], raw[3 * x + 1], raw[3 * x + 2]};
    if constexpr (kRgbMatrix) {
      pixel = applyRgbMatrix(pixel, plan.rgbMatrix);
    }
    red[x] = pixel.red;
    green[x] = pixel.green;
    blue[x] = pixel.blue;
  }
}

// RGB matrix, RGB to HSV, HSV matrix; the hue plane keeps the low 8 bits.
template <bool kRgbMatrix, bool kHsvMatrix>
void readHsvLine(const LinePlan& plan, LineBuffers& buffers, std::size_t width) {
  const std::uint8_t* raw = buffers.rawLine.data();
  std::uint8_t* hue = belowOf(buffers, 0);
  std::uint8_t* saturation = belowOf(buffers, 1);
  std::uint8_t* value = belowOf(buffers, 2);
  for (std::size_t x = 0; x < width; ++x) {
    Rgb pixel{raw[3 * x], raw[3 * x + 1], raw[3 * x + 2]};
    if constexpr (kRgbMatrix) {
      pixel = applyRgbMatrix(pixel, plan.rgbMatrix);
    }
    const Hsv hsv = rgbToHsv(pixel.red, pixel.green, pixel.blue, plan.hueOrigin);
    if constexpr (kHsvMatrix) {
      const HsvBytes moved =
          applyHsvMatrix(hsv.hue, hsv.saturation, hsv.value, plan.hsvMatrix, plan.hueOrigin);
      hue[x] = moved.hue;
      saturation[x] = moved.saturation;
      value[x] = moved.value;
    } else {
      hue[x] = static_cast<std::uint8_t>(hsv.hue);  // modulo 256
      saturation[x] = hsv.saturation;
      value[x] = hsv.value;
    }
  }
}

// The planes hold R, G and B: only their tables act.
void writeRgbLine(const LinePlan& plan, LineBuffers& buffers, std::size_t width) {
  const ChannelTables& tables = plan.tables;
  const std::uint8_t* red = currentOf(buffers, 0);
  const std::uint8_t* green = currentOf(buffers, 1);
  const std::uint8_t* blue = currentOf(buffers, 2);
  std::uint8_t* raw = buffers.rawLine.data();
  for (std::size_t x = 0; x < width; ++x) {
    raw[3 * x] = tables[kRed][red[x]];
    raw[3 * x + 1] = tables[kGreen][green[x]];
    raw[3 * x + 2] = tables[kBlue][blue[x]];
  }
}

// Mask operation on V, the H, S and V tables, HSV to RGB, the R, G and B tables.
template <bool kSmooth, MaskKind kKind>
void writeHsvLine(const LinePlan& plan, LineBuffers& buffers, std::size_t width) {
  const ChannelTables& tables = plan.tables;
  PlaneRing& valueRing = buffers.rings[2];
  const std::uint8_t* hue = currentOf(buffers, 0);
  const std::uint8_t* saturation = currentOf(buffers, 1);
  const std::uint8_t* value = currentOf(buffers, 2);
  std::uint8_t* raw = buffers.rawLine.data();
  for (std::size_t x = 0; x < width; ++x) {
    const int column = static_cast<int>(x);
    if constexpr (kSmooth) {
      smoothBelow(valueRing, column);
    }
    std::uint8_t v = value[x];
    if constexpr (kKind == MaskKind::kRank) {
      v = selectRank(neighbourhoodAt(valueRing, column), plan.mask.rank);
    } else if constexpr (kKind == MaskKind::kOperator) {
      v = applyOperator(neighbourhoodAt(valueRing, column), plan.operatorSet,
                        plan.mask.absoluteOperator);
    }
    const Rgb pixel =
        hsvToRgb(tables[kHue][hue[x]], tables[kSaturation][saturation[x]], tables[kValue][v]);
    raw[3 * x] = tables[kRed][pixel.red];
    raw[3 * x + 1] = tables[kGreen][pixel.green];
    raw[3 * x + 2] = tables[kBlue][pixel.blue];
  }
}

LineStage chooseReadStage(const LinePlan& plan) {
  if (!plan.needHsv) {
    return plan.useRgbMatrix ? readRgbLine<true> : readRgbLine<false>;
  }
  if (plan.useRgbMatrix) {
    return plan.useHsvMatrix ? readHsvLine<true, true> : readHsvLine<true, false>;
  }
  return plan.useHsvMatrix ? readHsvLine<false, true> : readHsvLine<false, false>;
}

template <bool kSmooth>
LineStage chooseHsvWriteStage(const MaskSettings& mask) {
  if (mask.rankSelect) {
    return writeHsvLine<kSmooth, MaskKind::kRank>;
  }
  if (mask.useOperator) {
    return writeHsvLine<kSmooth, MaskKind::kOperator>;
  }
  return writeHsvLine<kSmooth, MaskKind::kNone>;
}

// Mask options act only on V, so without HSV there is none to run.
LineStage chooseWriteStage(const LinePlan& plan) {
  if (!plan.needHsv) {
    return writeRgbLine;
  }
  return plan.mask.preSmooth ? chooseHsvWriteStage<true>(plan.mask)
                             : chooseHsvWriteStage<false>(plan.mask);
}

// Everything the loop needs, settled before the first line.
struct LineRun {
  const ImageStreams& streams;
  const LinePlan& plan;
  LineBuffers& buffers;
  std::size_t width;
  int height;
  LineStage readStage;
  LineStage writeStage;
};

void showProgress(std::FILE* console, int linesLeft) {
  std::fprintf(console, "%4d line(s) left\r", linesLeft);
  std::fflush(console);
}

void readLine(const LineRun& run) {
  const std::size_t lineSize = run.width * 3;
  if (std::fread(run.buffers.rawLine.data(), 1, lineSize, run.streams.input) != lineSize) {
    endRun(ExitCode::kFile, errorLine("Abnormal end of " + run.streams.inputName));
  }
  run.readStage(run.plan, run.buffers, run.width);
}

// Flushed per line so that a full disk shows at the line it refuses.
void writeLine(const LineRun& run) {
  const std::size_t lineSize = run.width * 3;
  std::FILE* output = run.streams.output;
  if (std::fwrite(run.buffers.rawLine.data(), 1, lineSize, output) != lineSize ||
      std::fflush(output) != 0) {
    endRun(ExitCode::kFile, "\r\n" + errorLine("Can't write " + run.streams.outputName));
  }
}

// Elements 0 .. width+1 of one plane line into another.
void copyPlane(const PlaneLine& from, PlaneLine& to, std::size_t width) {
  std::copy_n(from.begin(), width + 2, to.begin());
}

// Brings the next input line (or the bottom copy) into below; the first pass
// also makes the top copy and reads one line more.
void fillWindow(const LineRun& run, int& linesLeft) {
  const std::size_t width = run.width;
  do {
    --linesLeft;
    rotateRings(run.buffers);
    if (linesLeft < 0) {
      for (PlaneRing& ring : run.buffers.rings) {
        copyPlane(*ring.current, *ring.below, width);
      }
    } else {
      readLine(run);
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

}  // namespace

void runLinePipeline(const ImageStreams& streams, ImageGeometry geometry, const LinePlan& plan,
                     LineBuffers& buffers) {
  if (geometry.width < 1 || geometry.height < 1) {
    return;
  }
  if (!fitsWidth(buffers, geometry.width)) {
    buffers = allocateLineBuffers(geometry);
  }
  const LineRun run{streams,
                    plan,
                    buffers,
                    static_cast<std::size_t>(geometry.width),
                    geometry.height,
                    chooseReadStage(plan),
                    chooseWriteStage(plan)};
  int linesLeft = geometry.height;  // input lines not yet read; -1 after the bottom copy
  while (linesLeft >= 0) {
    showProgress(streams.console, linesLeft);
    fillWindow(run, linesLeft);
    run.writeStage(plan, buffers, run.width);
    writeLine(run);
  }
}

}  // namespace kuv
