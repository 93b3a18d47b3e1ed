// The whole image at once, each stage as its definition reads, with no window and no rotation.
#include "reference_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <span>
#include <thread>

#include "colour/hsv.h"
#include "colour/matrix_transforms.h"
#include "test_support.h"

namespace kuv {
namespace {

std::size_t pixels(int count) {
  return static_cast<std::size_t>(count);
}

// One plane of the image; columns -1 .. width are stored, so column c sits at c + 1.
struct Field {
  int width = 0;
  int rows = 0;
  std::vector<int> values;
  Field(int fieldWidth, int fieldRows)
      : width(fieldWidth), rows(fieldRows), values(pixels(fieldWidth + 2) * pixels(fieldRows)) {}
  int& at(int r, int c) {
    return values[static_cast<std::size_t>(r) * static_cast<std::size_t>(width + 2) +
                  static_cast<std::size_t>(c + 1)];
  }
};

// H, S, V (or R, G, B without HSV) of every pixel as read.
std::array<Field, 3> readPlanes(const std::vector<std::uint8_t>& image, int width, int height,
                                const LinePlan& plan) {
  std::array<Field, 3> planes{Field(width, height), Field(width, height), Field(width, height)};
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const std::size_t at = (static_cast<std::size_t>(r) * pixels(width) + pixels(c)) * 3;
      Rgb pixel{image[at], image[at + 1], image[at + 2]};
      if (plan.useRgbMatrix) {
        pixel = applyRgbMatrix(pixel, plan.rgbMatrix);
      }
      std::array<int, 3> channels{pixel.red, pixel.green, pixel.blue};
      if (plan.needHsv) {
        const Hsv hsv = rgbToHsv(pixel.red, pixel.green, pixel.blue, plan.hueOrigin);
        channels = {(hsv.hue % 256 + 256) % 256, hsv.saturation, hsv.value};
        if (plan.useHsvMatrix) {
          const HsvBytes moved =
              applyHsvMatrix(hsv.hue, hsv.saturation, hsv.value, plan.hsvMatrix, plan.hueOrigin);
          channels = {moved.hue, moved.saturation, moved.value};
        }
      }
      for (std::size_t k = 0; k < 3; ++k) {
        planes[k].at(r, c) = channels[k];
      }
    }
  }
  return planes;
}

// Every pixel outside the image is its nearest pixel inside.
Field nearestPixelField(Field& value) {
  Field field(value.width, value.rows + 1);
  for (int r = 0; r <= value.rows; ++r) {
    for (int c = -1; c <= value.width; ++c) {
      field.at(r, c) = value.at(std::min(r, value.rows - 1), std::clamp(c, 0, value.width - 1));
    }
  }
  return field;
}

// Rows 0 .. height of the smoothed field; row height starts as a copy of the
// smoothed last row with its edges set again from columns 0 and width - 1.
Field smoothedField(Field& value) {
  const int width = value.width;
  Field field = nearestPixelField(value);
  for (int r = 1; r <= value.rows; ++r) {
    if (r == value.rows) {
      for (int c = 0; c < width; ++c) {
        field.at(r, c) = field.at(r - 1, c);
      }
      field.at(r, -1) = field.at(r, 0);
      field.at(r, width) = field.at(r, width - 1);
    }
    for (int c = 1; c <= width; ++c) {
      field.at(r, c) =
          (field.at(r - 1, c - 1) + field.at(r - 1, c) + field.at(r, c - 1) + field.at(r, c)) / 4;
    }
  }
  return field;
}

int rankOf(std::array<int, 9> values, int rank) {
  std::sort(values.begin(), values.end(), std::greater<>());
  return values[static_cast<std::size_t>(rank - 1)];
}

int operatorOf(const std::array<int, 9>& values, const CoefficientSet& set, bool absolute) {
  long long sum = 0;
  for (std::size_t k = 0; k < 9; ++k) {
    sum += static_cast<long long>(set.weights[k]) * values[k];
  }
  long long q = sum / set.divisor + set.bias;
  if (absolute) {
    q = std::llabs(q);
  }
  return static_cast<int>(std::clamp(q, 0LL, 255LL));
}

int maskedValue(Field& field, int r, int c, const MaskSettings& mask, const CoefficientSet& set) {
  std::array<int, 9> around{};
  const std::array<int, 3> rows{std::max(r - 1, 0), r, r + 1};
  for (std::size_t k = 0; k < 9; ++k) {
    around[k] = field.at(rows[k / 3], c - 1 + static_cast<int>(k % 3));
  }
  if (mask.rankSelect) {
    return rankOf(around, mask.rank);
  }
  if (mask.useOperator) {
    return operatorOf(around, set, mask.absoluteOperator);
  }
  return field.at(r, c);
}

}  // namespace

std::vector<std::uint8_t> referenceFilter(const std::vector<std::uint8_t>& image,
                                          ImageGeometry geometry, const LinePlan& plan) {
  const int width = geometry.width;
  const int height = geometry.height;
  std::array<Field, 3> planes = readPlanes(image, width, height, plan);
  Field value =
      plan.needHsv && plan.mask.preSmooth ? smoothedField(planes[2]) : nearestPixelField(planes[2]);
  const ChannelTables& t = plan.tables;
  std::vector<std::uint8_t> output;
  output.reserve(pixels(width) * pixels(height) * 3);
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      std::array<int, 3> rgb{planes[0].at(r, c), planes[1].at(r, c), planes[2].at(r, c)};
      if (plan.needHsv) {
        const int v = maskedValue(value, r, c, plan.mask, plan.operatorSet);
        const Rgb back = hsvToRgb(t[kHue][static_cast<std::size_t>(rgb[0])],
                                  t[kSaturation][static_cast<std::size_t>(rgb[1])],
                                  t[kValue][static_cast<std::size_t>(v)]);
        rgb = {back.red, back.green, back.blue};
      }
      output.push_back(t[kRed][static_cast<std::size_t>(rgb[0])]);
      output.push_back(t[kGreen][static_cast<std::size_t>(rgb[1])]);
      output.push_back(t[kBlue][static_cast<std::size_t>(rgb[2])]);
    }
  }
  return output;
}

}  // namespace kuv

namespace kuv {

namespace {

// An output that takes at most `capacity` bytes and then refuses, like a full disk.
struct BoundedSink {
  std::string bytes;
  std::size_t capacity;
  std::size_t calls = 0;
  std::chrono::milliseconds firstWriteWait{0};

  // A refusal is 0 bytes taken: the writer of a stream of calls may not return -1.
  std::ptrdiff_t write(const char* data, std::size_t size) {
    if (calls == 0) {
      std::this_thread::sleep_for(firstWriteWait);
    }
    ++calls;
    const std::size_t taken = std::min(capacity - bytes.size(), size);
    bytes.append(data, taken);
    return static_cast<std::ptrdiff_t>(taken);
  }
};

// Runs the pipeline on the streams; the end of a run that ended early.
std::optional<RunEnd> pipelineEnd(const ImageStreams& streams, ImageGeometry geometry,
                                  const LinePlan& plan) {
  LineBuffers buffers = allocateLineBuffers(geometry);
  try {
    runLinePipeline(streams, geometry, plan, buffers);
  } catch (const RunEnd& end) {
    return end;
  }
  return std::nullopt;
}

// How streamInput feeds the pipeline: the input a stream or the bytes themselves; an output
// whose first write takes a while, or not.
struct StreamKind {
  bool inMemory = false;
  bool slowFirstWrite = false;
};

StreamedRun streamInput(const std::string& input, ImageGeometry geometry, const LinePlan& plan,
                        std::optional<std::size_t> outputCapacity, bool consoleIsTerminal,
                        StreamKind kind) {
  StreamedRun run;
  CapturedConsole console;
  // Without a capacity, one that is never reached: the writes are counted all the same. A
  // slow first write outlasts the progress's hold (line_progress.h).
  BoundedSink sink{"", outputCapacity.value_or(std::string().max_size()), 0,
                   std::chrono::milliseconds(kind.slowFirstWrite ? 250 : 0)};
  const StreamCalls calls{
      nullptr, [&sink](const char* data, std::size_t size) { return sink.write(data, size); }};
  // Where the host has no stream with a writer of its own, a scratch stream takes an output
  // that is not bounded (nor counted); the tests of a bounded one are skipped there.
  std::FILE* output = streamOfCalls(calls, "wb");
  const bool counted = output != nullptr;
  if (!counted && !outputCapacity) {
    output = scratchStream();
  }
  if (output == nullptr) {
    ADD_FAILURE() << (outputCapacity ? "no bounded output on this host" : "no scratch stream");
    return run;
  }
  if (kind.inMemory) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    run.end = pipelineEnd({bytes, output, console.file(), "in.q0", "out.q0", consoleIsTerminal},
                          geometry, plan);
  } else {
    std::FILE* in = memoryFile(input);
    run.end = pipelineEnd({in, output, console.file(), "in.q0", "out.q0", consoleIsTerminal},
                          geometry, plan);
    run.inputPosition = std::ftell(in);
    std::fclose(in);
  }
  // A scratch stream is read back; the sink holds what reached it.
  if (!counted) {
    run.output = scratchText(output);
  }
  std::fclose(output);
  if (counted) {
    run.output = sink.bytes;
    run.outputCalls = sink.calls;
  }
  run.console = console.text();
  return run;
}

}  // namespace

StreamedRun streamImage(const std::string& input, ImageGeometry geometry, const LinePlan& plan,
                        std::optional<std::size_t> outputCapacity, bool consoleIsTerminal) {
  return streamInput(input, geometry, plan, outputCapacity, consoleIsTerminal, {});
}

StreamedRun streamImageFromMemory(const std::string& input, ImageGeometry geometry,
                                  const LinePlan& plan, std::optional<std::size_t> outputCapacity) {
  return streamInput(input, geometry, plan, outputCapacity, false, {.inMemory = true});
}

StreamedRun streamImageSlowly(const std::string& input, ImageGeometry geometry,
                              const LinePlan& plan, std::size_t outputCapacity) {
  return streamInput(input, geometry, plan, outputCapacity, false, {.slowFirstWrite = true});
}

std::optional<StreamedRun> streamImageBetweenFiles(const std::string& input, ImageGeometry geometry,
                                                   const LinePlan& plan,
                                                   std::optional<std::size_t> outputCapacity) {
  std::string console;
  const StreamCalls consoleCalls{nullptr, [&console](const char* data, std::size_t size) {
                                   console.append(data, size);
                                   return static_cast<std::ptrdiff_t>(size);
                                 }};
  std::FILE* consoleFile = streamOfCalls(consoleCalls, "wb");
  if (consoleFile == nullptr) {
    return std::nullopt;
  }
  std::FILE* in = memoryFile(input);
  std::FILE* output = scratchStream();
  StreamedRun run;
  bool limited = false;
  {
    const FileSizeLimit limit(outputCapacity.value_or(std::uint64_t{1} << 40));
    limited = limit.held();
    if (limited) {
      run.end = pipelineEnd({in, output, consoleFile, "in.q0", "out.q0", false}, geometry, plan);
    }
  }
  run.inputPosition = std::ftell(in);
  std::fclose(in);
  run.output = scratchText(output);
  std::fclose(output);
  std::fclose(consoleFile);
  run.console = console;
  if (!limited) {
    return std::nullopt;
  }
  return run;
}

std::string asText(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> asBytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace kuv
