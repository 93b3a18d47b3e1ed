// The streamed pipeline against the whole-image reference, its progress line and its file errors.
#include "pipeline/line_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "pipeline/image_input.h"
#include "pipeline/line_window.h"
#include "pipeline/unchanged_copy.h"
#include "pipeline/write_behind.h"
#include "reference_pipeline.h"
#include "test_support.h"

namespace kuv {
namespace {

ImageGeometry geometryOf(int width, int height) {
  return ImageGeometry{static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)};
}

std::size_t imageBytes(int width, int height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
}

std::string randomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    byte = static_cast<char>(random() & 0xFF);
  }
  return bytes;
}

ChannelTables randomTables(std::uint32_t seed) {
  std::mt19937 random(seed);
  ChannelTables tables = identityTables();
  for (std::size_t channel = kRed; channel <= kValue; ++channel) {
    for (std::uint8_t& entry : tables[channel]) {
      entry = static_cast<std::uint8_t>(random() & 0xFF);
    }
  }
  return tables;
}

CoefficientSet setOf(std::array<std::int32_t, 9> weights, std::int32_t divisor,
                     std::int32_t bias = 0) {
  return CoefficientSet{weights, divisor, bias};
}

struct NamedPlan {
  std::string name;
  LinePlan plan;
};

// Every stage and mask option, alone and in the combinations a run allows.
std::vector<NamedPlan> coveringPlans() {
  std::vector<NamedPlan> plans;
  auto add = [&plans](std::string name, auto change) {
    LinePlan plan;
    change(plan);
    plans.push_back({std::move(name), plan});
  };
  const CoefficientSet edges = setOf({0, -32, 0, -32, 128, -32, 0, -32, 0}, 32);
  add("copy", [](LinePlan&) {});
  add("rgb tables", [](LinePlan& p) { p.tables = randomTables(1); });
  add("rgb matrix", [](LinePlan& p) {
    p.useRgbMatrix = true;
    p.rgbMatrix = setOf({96, -32, 0, 38, 75, 15, 43, 43, 43}, 64);
    p.tables = randomTables(2);
  });
  add("rgb matrix, identity tables", [](LinePlan& p) {
    p.useRgbMatrix = true;
    p.rgbMatrix = setOf({38, 75, 15, 38, 75, 15, -43, 43, 200}, 128);
  });
  add("hsv", [](LinePlan& p) { p.needHsv = true; });
  // Tables left out when they are the identity: each channel's alone must still act.
  for (ChannelId channel : {kRed, kGreen, kBlue, kHue, kSaturation, kValue}) {
    add("one table " + std::to_string(channel), [channel](LinePlan& p) {
      p.needHsv = channel >= kHue;
      const auto c = static_cast<std::size_t>(channel);
      p.tables[c] = randomTables(20 + std::uint32_t(c))[c];
    });
  }
  // One table for R, G and B, as a gamma for all three makes: looked up as one byte run.
  for (const bool hsv : {false, true}) {
    add(hsv ? "hsv, shared rgb table" : "shared rgb table", [hsv](LinePlan& p) {
      p.needHsv = hsv;
      p.tables[kRed] = p.tables[kGreen] = p.tables[kBlue] = randomTables(7)[kRed];
    });
  }
  add("rgb matrix into hsv", [](LinePlan& p) {
    p.needHsv = p.useRgbMatrix = true;
    p.rgbMatrix = setOf({96, -32, 0, 38, 75, 15, 43, 43, 43}, 64);
  });
  add("both matrices of 16 bits", [](LinePlan& p) {
    p.needHsv = p.useRgbMatrix = p.useHsvMatrix = true;
    p.hueOrigin = 21;
    p.rgbMatrix = setOf({128, 0, 0, 0, 100, 30, 0, -20, 148}, 128);
    p.hsvMatrix = setOf({64, 0, 0, 0, 96, 0, 10, -128, 128}, 128);
    p.tables = randomTables(5);
  });
  add("hsv tables, origin", [](LinePlan& p) {
    p.needHsv = true;
    p.hueOrigin = 21;
    p.tables = randomTables(3);
  });
  add("both matrices", [](LinePlan& p) {
    p.needHsv = p.useRgbMatrix = p.useHsvMatrix = true;
    p.hueOrigin = -30;
    p.rgbMatrix = setOf({40000, 0, 0, 0, 128, 0, -5, 0, 133}, 128);
    p.hsvMatrix = setOf({-128, 0, 0, 0, 96, 0, 0, -128, 128}, 128);
  });
  add("smooth", [](LinePlan& p) { p.needHsv = p.mask.preSmooth = true; });
  for (int rank = 1; rank <= 9; ++rank) {
    add("rank " + std::to_string(rank), [rank](LinePlan& p) {
      p.needHsv = p.mask.rankSelect = true;
      p.mask.rank = rank;
    });
  }
  add("smooth, rank 3", [](LinePlan& p) {
    p.needHsv = p.mask.preSmooth = p.mask.rankSelect = true;
    p.mask.rank = 3;
  });
  add("operator", [&edges](LinePlan& p) {
    p.needHsv = p.mask.useOperator = true;
    p.operatorSet = edges;
  });
  add("operator -w", [&edges](LinePlan& p) {
    p.needHsv = p.mask.useOperator = p.mask.absoluteOperator = true;
    p.operatorSet = edges;
  });
  add("smooth, large operator -w", [](LinePlan& p) {
    p.needHsv = p.mask.preSmooth = p.mask.useOperator = p.mask.absoluteOperator = true;
    p.operatorSet = setOf({300, -2000000000, 7, 0, 200, 0, 1, 2000000000, -90}, 1, -300);
    p.tables = randomTables(4);
  });
  // One weight each: the output shows the smoothed corner neighbours, edges and copies included.
  add("smooth, below-right", [](LinePlan& p) {
    p.needHsv = p.mask.preSmooth = p.mask.useOperator = true;
    p.operatorSet = setOf({0, 0, 0, 0, 0, 0, 0, 0, 128}, 128);
  });
  add("smooth, above-left", [](LinePlan& p) {
    p.needHsv = p.mask.preSmooth = p.mask.useOperator = true;
    p.operatorSet = setOf({128, 0, 0, 0, 0, 0, 0, 0, 0}, 128);
  });
  add("-w alone", [](LinePlan& p) { p.needHsv = p.mask.absoluteOperator = true; });
  add("operator of 32-bit weights", [](LinePlan& p) {
    p.needHsv = p.mask.useOperator = true;
    p.operatorSet = setOf({0, 0, 0, 0, 70000, 0, 0, 0, -1}, 128, 7);
  });
  add("smooth, median, value table", [](LinePlan& p) {
    p.needHsv = p.mask.preSmooth = p.mask.rankSelect = true;
    p.tables = randomTables(6);
  });
  // Every plan once more with the baseline kernels, where the host has wider ones.
  const std::size_t count = plans.size();
  for (const VectorLevel level : hostVectorLevels()) {
    if (level == hostVectorLevel()) {
      continue;
    }
    for (std::size_t k = 0; k < count; ++k) {
      plans.push_back(plans[k]);
      plans.back().name += " at level " + std::to_string(static_cast<int>(level));
      plans.back().plan.vectorLevel = level;
    }
  }
  return plans;
}

TEST(LinePipelineTest, MatchesWholeImageReference) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {3, 3}, {5, 4}, {13, 9}, {4097, 3}};
  std::uint32_t seed = 10;
  for (const Size& size : sizes) {
    const ImageGeometry geometry = geometryOf(size.width, size.height);
    const std::string image = randomBytes(imageBytes(size.width, size.height), ++seed);
    for (const NamedPlan& named : coveringPlans()) {
      const StreamedRun run = streamImage(image, geometry, named.plan);
      ASSERT_FALSE(run.end.has_value()) << named.name;
      EXPECT_EQ(run.output, asText(referenceFilter(asBytes(image), geometry, named.plan)))
          << named.name << " at " << size.width << "x" << size.height;
    }
  }
}

TEST(LinePipelineTest, DefaultPlanCopiesTheImage) {
  std::vector<int> widths;
  for (int width = 1; width <= 70; ++width) {
    widths.push_back(width);
  }
  widths.insert(widths.end(), {4095, 4096, 4097, 32767});
  for (int width : widths) {
    const int height = 1 + width % 3;
    const std::string image = randomBytes(imageBytes(width, height), std::uint32_t(width));
    EXPECT_EQ(streamImage(image, geometryOf(width, height), LinePlan{}).output, image)
        << "width " << width;
  }
}

TEST(LinePipelineTest, ValueTablesNeedHsv) {
  LinePlan plan;
  for (ChannelId channel : {kHue, kSaturation, kValue}) {
    plan.tables[static_cast<std::size_t>(channel)].fill(0);
  }
  const std::string image = randomBytes(imageBytes(5, 3), 7);
  EXPECT_EQ(streamImage(image, geometryOf(5, 3), plan).output, image);
}

TEST(LinePipelineTest, ProgressCountsDownFromTheHeight) {
  struct Case {
    int height;
    std::string progress;
  };
  const Case cases[] = {
      {1, "   1 line(s) left\r"},
      {2, "   2 line(s) left\r   0 line(s) left\r"},
      {3, "   3 line(s) left\r   1 line(s) left\r   0 line(s) left\r"},
  };
  for (const Case& c : cases) {
    const StreamedRun run = streamImage(std::string(std::size_t(c.height) * 6, 'x'),
                                        geometryOf(2, c.height), LinePlan{});
    EXPECT_EQ(run.console, c.progress) << "height " << c.height;
  }
  const StreamedRun tall =
      streamImage(std::string(imageBytes(1, 12345), 'x'), geometryOf(1, 12345), {});
  EXPECT_EQ(tall.console.substr(0, 38), "12345 line(s) left\r12343 line(s) left\r");
  EXPECT_NE(tall.console.find("10000 line(s) left\r9999 line(s) left\r"), std::string::npos);
  EXPECT_NE(tall.console.find("1000 line(s) left\r 999 line(s) left\r"), std::string::npos);
}

TEST(LinePipelineTest, ShortInputKeepsTheLinesComposedBeforeIt) {
  const int width = 4;
  const std::size_t lineSize = imageBytes(width, 1);
  for (int height = 1; height <= 5; ++height) {
    const std::string image = randomBytes(lineSize * std::size_t(height), std::uint32_t(height));
    const StreamedRun run =
        streamImage(image.substr(0, image.size() - 1), geometryOf(width, height), LinePlan{});
    ASSERT_TRUE(run.end.has_value()) << "height " << height;
    EXPECT_EQ(run.end->code, ExitCode::kFile);
    EXPECT_EQ(run.end->message, "\a error: Abnormal end of in.q0\r\n");
    const std::size_t kept = std::size_t(std::max(height - 2, 0));
    EXPECT_EQ(run.output, image.substr(0, kept * lineSize)) << "height " << height;
  }
  // Fewer than two whole lines: nothing can be composed.
  const StreamedRun one = streamImage(std::string(lineSize + 5, 'x'), geometryOf(width, 3), {});
  EXPECT_EQ(one.output, "");
  EXPECT_EQ(one.console, "   3 line(s) left\r");
}

TEST(LinePipelineTest, InputBeyondTheLastLineIsNeverRead) {
  const std::string image = randomBytes(imageBytes(3, 2), 5);
  const StreamedRun run = streamImage(image + "surplus bytes", geometryOf(3, 2), LinePlan{});
  EXPECT_FALSE(run.end.has_value());
  EXPECT_EQ(run.output, image);
  EXPECT_EQ(run.inputPosition, long(image.size()));
}

// Written at once or a block at a time, a refusal is met at the line that
// does not fit, and the lines before it are kept.
TEST(LinePipelineTest, FailedWriteIsMetAtItsLine) {
  KUV_SKIP_ON_WINDOWS("no stream with a writer of its own that can refuse");
  const std::size_t lineSize = imageBytes(5, 1);
  const std::string image = randomBytes(lineSize * 4, 9);
  const std::string progress[] = {"   4 line(s) left\r", "   2 line(s) left\r",
                                  "   1 line(s) left\r", "   0 line(s) left\r"};
  for (std::size_t room = 1; room <= 3; ++room) {
    const StreamedRun run = streamImage(image, geometryOf(5, 4), LinePlan{}, room * lineSize);
    ASSERT_TRUE(run.end.has_value()) << room;
    EXPECT_EQ(run.end->code, ExitCode::kFile);
    EXPECT_EQ(run.end->message, "\r\n\a error: Can't write out.q0\r\n");
    EXPECT_EQ(run.output, image.substr(0, room * lineSize));
    std::string shown;
    for (std::size_t line = 0; line <= room; ++line) {
      shown += progress[line];
    }
    EXPECT_EQ(run.console, shown) << room;
  }
}

// The progress lines that show each of `values`.
std::string progressOf(const std::vector<int>& values) {
  std::string text;
  for (const int value : values) {
    text += std::string(value < 10 ? "   " : "  ") + std::to_string(value) + " line(s) left\r";
  }
  return text;
}

// A copy (two raw lines in the window) and a mask that reads both neighbours (planes).
std::vector<NamedPlan> bothWindows() {
  LinePlan masked;
  masked.needHsv = masked.mask.preSmooth = masked.mask.rankSelect = true;
  masked.mask.rank = 2;
  return {{"copy", LinePlan{}}, {"smooth, rank 2", masked}};
}

// A run that ended early with exit 2 and `message`, having shown the progress of `shown` and
// written `kept`.
void expectEndedEarly(const StreamedRun& run, const std::string& message,
                      const std::vector<int>& shown, const std::string& kept) {
  ASSERT_TRUE(run.end.has_value());
  EXPECT_EQ(run.end->code, ExitCode::kFile);
  EXPECT_EQ(run.end->message, message);
  EXPECT_EQ(run.console, progressOf(shown));
  EXPECT_EQ(run.output, kept);
}

// Input line k is read after the progress of output line k - 1 is shown and before that
// line is written (line 0 with line 1), so a missing line k leaves k - 1 lines written.
TEST(LinePipelineTest, ShortInputEndsWhereTheMissingLineIsNeeded) {
  struct Case {
    int height;
    int wholeLines;  // the input ends one byte into the next line
    std::vector<int> shown;
    std::size_t kept;
  };
  const Case cases[] = {
      {1, 0, {1}, 0},                                     //
      {2, 0, {2}, 0}, {2, 1, {2}, 0},                     //
      {3, 0, {3}, 0}, {3, 1, {3}, 0}, {3, 2, {3, 1}, 1},  //
      {4, 0, {4}, 0}, {4, 1, {4}, 0}, {4, 2, {4, 2}, 1}, {4, 3, {4, 2, 1}, 2},
  };
  const int width = 3;
  const std::size_t lineSize = imageBytes(width, 1);
  for (const NamedPlan& named : bothWindows()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(named.name + ", height " + std::to_string(c.height) + ", lines " +
                   std::to_string(c.wholeLines));
      const ImageGeometry geometry = geometryOf(width, c.height);
      const std::string image = randomBytes(imageBytes(width, c.height), 17);
      const std::string whole = asText(referenceFilter(asBytes(image), geometry, named.plan));
      const std::size_t cut = std::size_t(c.wholeLines) * lineSize + 1;
      expectEndedEarly(streamImage(image.substr(0, cut), geometry, named.plan),
                       "\a error: Abnormal end of in.q0\r\n", c.shown,
                       whole.substr(0, c.kept * lineSize));
    }
  }
}

TEST(LinePipelineTest, FailedWriteShowsTheProgressOfItsLine) {
  KUV_SKIP_ON_WINDOWS("no stream with a writer of its own that can refuse");
  struct Case {
    int height;
    std::size_t room;  // lines the output takes before it refuses
    std::vector<int> shown;
  };
  const Case cases[] = {
      {1, 0, {1}},                                     //
      {2, 0, {2}}, {2, 1, {2, 0}},                     //
      {3, 0, {3}}, {3, 1, {3, 1}}, {3, 2, {3, 1, 0}},  //
      {4, 0, {4}}, {4, 1, {4, 2}}, {4, 2, {4, 2, 1}}, {4, 3, {4, 2, 1, 0}},
  };
  const int width = 3;
  const std::size_t lineSize = imageBytes(width, 1);
  for (const NamedPlan& named : bothWindows()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(named.name + ", height " + std::to_string(c.height) + ", room " +
                   std::to_string(c.room));
      const ImageGeometry geometry = geometryOf(width, c.height);
      const std::string image = randomBytes(imageBytes(width, c.height), 19);
      const std::string whole = asText(referenceFilter(asBytes(image), geometry, named.plan));
      expectEndedEarly(streamImage(image, geometry, named.plan, c.room * lineSize),
                       "\r\n\a error: Can't write out.q0\r\n", c.shown,
                       whole.substr(0, c.room * lineSize));
    }
  }
}

// An image of three input blocks, read whole and ended at and around the block edges.
TEST(LinePipelineTest, InputBlockEdgesChangeNothing) {
  const int width = 4096;
  const std::size_t lineSize = imageBytes(width, 1);
  const int blockLines = static_cast<int>(inputBlocksSize(lineSize, 1000) / kInputSlots / lineSize);
  const int height = 2 * blockLines + 3;
  const ImageGeometry geometry = geometryOf(width, height);
  const std::string image = randomBytes(imageBytes(width, height), 23);
  for (const NamedPlan& named : bothWindows()) {
    SCOPED_TRACE(named.name);
    const std::string whole = asText(referenceFilter(asBytes(image), geometry, named.plan));
    const StreamedRun complete = streamImage(image + "surplus", geometry, named.plan);
    EXPECT_FALSE(complete.end.has_value());
    EXPECT_EQ(complete.output, whole);
    EXPECT_EQ(complete.inputPosition, long(image.size()));
    for (const int wholeLines : {blockLines - 1, blockLines, blockLines + 1, 2 * blockLines}) {
      std::vector<int> shown{height};
      for (int line = 1; line < wholeLines; ++line) {
        shown.push_back(height - 1 - line);
      }
      for (const std::size_t more : {std::size_t{0}, lineSize - 1}) {
        SCOPED_TRACE(std::to_string(wholeLines) + " lines and " + std::to_string(more));
        const std::size_t size = std::size_t(wholeLines) * lineSize + more;
        expectEndedEarly(streamImage(image.substr(0, size), geometry, named.plan),
                         "\a error: Abnormal end of in.q0\r\n", shown,
                         whole.substr(0, std::size_t(wholeLines - 1) * lineSize));
      }
    }
  }
}

// The progress values shown up to output line `line` of an image `height` lines high.
std::vector<int> shownUpTo(int line, int height) {
  std::vector<int> shown{height};
  for (int later = 1; later <= line; ++later) {
    shown.push_back(height - 1 - later);
  }
  return shown;
}

// Off a terminal the lines are written a block at a time and the progress held back; a
// refusal anywhere in a block, half-way through a line or at its edges, ends the run as
// one that shows and writes every line at once: at the refused line, the bytes before it
// written.
TEST(LinePipelineTest, RefusalInsideABlockEndsAtItsLine) {
  KUV_SKIP_ON_WINDOWS("no stream with a writer of its own that can refuse");
  const int width = 4096;
  const std::size_t lineSize = imageBytes(width, 1);
  const std::size_t blockLines = inputBlocksSize(lineSize, 1000) / kInputSlots / lineSize;
  const int height = 2 * static_cast<int>(blockLines) + 2;
  const ImageGeometry geometry = geometryOf(width, height);
  const std::string image = randomBytes(imageBytes(width, height), 29);
  const std::size_t block = blockLines * lineSize;
  const std::size_t rooms[] = {0,
                               1,
                               lineSize - 1,
                               lineSize,
                               block - 1,
                               block,
                               block + 1,
                               block + 2 * lineSize + lineSize / 2,
                               2 * block,
                               image.size() - 1};
  for (const NamedPlan& named : bothWindows()) {
    const std::string whole = asText(referenceFilter(asBytes(image), geometry, named.plan));
    for (const std::size_t room : rooms) {
      for (const bool terminal : {false, true}) {
        SCOPED_TRACE(named.name + ", room " + std::to_string(room) +
                     (terminal ? ", terminal" : ""));
        const int refused = static_cast<int>(room / lineSize);
        expectEndedEarly(streamImage(image, geometry, named.plan, room, terminal),
                         "\r\n\a error: Can't write out.q0\r\n", shownUpTo(refused, height),
                         whole.substr(0, room));
      }
    }
  }
}

// Two runs that ended alike: the same console, output and end.
void expectAlike(const StreamedRun& expected, const StreamedRun& run) {
  EXPECT_EQ(run.console, expected.console);
  EXPECT_EQ(run.output, expected.output);
  ASSERT_EQ(run.end.has_value(), expected.end.has_value());
  if (expected.end) {
    EXPECT_EQ(run.end->message, expected.end->message);
  }
}

// On a terminal each line is shown and written at once, and every run ends as off one: the
// complete run, every short input and every refused write, at and between line edges.
TEST(LinePipelineTest, ATerminalEndsEveryRunAlike) {
  KUV_SKIP_ON_WINDOWS("no stream with a writer of its own that can refuse");
  const int width = 3;
  const std::size_t step = imageBytes(width, 1) / 2;
  for (const NamedPlan& named : bothWindows()) {
    for (int height = 1; height <= 4; ++height) {
      const ImageGeometry geometry = geometryOf(width, height);
      const std::string image = randomBytes(imageBytes(width, height), 31);
      for (std::size_t size = 0; size <= image.size(); size += step) {
        SCOPED_TRACE(named.name + ", height " + std::to_string(height) + ", bytes " +
                     std::to_string(size));
        const std::string cut = image.substr(0, size);
        expectAlike(streamImage(cut, geometry, named.plan),
                    streamImage(cut, geometry, named.plan, std::nullopt, true));
        expectAlike(streamImage(image, geometry, named.plan, size),
                    streamImage(image, geometry, named.plan, size, true));
      }
    }
  }
}

// An input in memory is read as a stream is: every short input, at and around the edges of
// lines and blocks, and every refused write end the run alike, with the same bytes.
TEST(LinePipelineTest, AnInputInMemoryEndsAsAStream) {
  const int width = 4096;
  const std::size_t lineSize = imageBytes(width, 1);
  const std::size_t block = inputBlocksSize(lineSize, 1000) / kInputSlots;
  const int height = static_cast<int>(2 * block / lineSize) + 3;
  const ImageGeometry geometry = geometryOf(width, height);
  const std::string image = randomBytes(imageBytes(width, height), 41);
  const std::size_t sizes[] = {0,         1,     lineSize,  lineSize + 1,    block - 1,
                               block + 1, block, 2 * block, image.size() - 1};
  for (const NamedPlan& named : bothWindows()) {
    SCOPED_TRACE(named.name);
    expectAlike(streamImage(image + "surplus", geometry, named.plan),
                streamImageFromMemory(image + "surplus", geometry, named.plan));
    for (const std::size_t size : sizes) {
      SCOPED_TRACE("bytes " + std::to_string(size));
      const std::string cut = image.substr(0, size);
      expectAlike(streamImage(cut, geometry, named.plan),
                  streamImageFromMemory(cut, geometry, named.plan));
      if (!kWindowsHost) {  // no stream there that can refuse
        expectAlike(streamImage(image, geometry, named.plan, size),
                    streamImageFromMemory(image, geometry, named.plan, size));
      }
    }
  }
}

// Off a terminal a large image of lines that cost more than tables is written behind, on a
// second thread: every run ends as on a terminal, where each line is written at once, for
// short inputs and refusals at and around the edges of blocks, early, late, where the ring of
// blocks wraps and where the writer lags.
TEST(LinePipelineTest, WritingBehindEndsEveryRunAlike) {
  KUV_SKIP_ON_WINDOWS("no stream with a writer of its own that can refuse");
  const int width = 4096;
  const std::size_t lineSize = imageBytes(width, 1);
  const std::size_t block = inputBlocksSize(lineSize, 1000) / kInputSlots;
  const int height = static_cast<int>((kWriteBehindBlocks + 2) * block / lineSize) + 2;
  const ImageGeometry geometry = geometryOf(width, height);
  const std::string image = randomBytes(imageBytes(width, height), 43);
  const std::size_t ends[] = {0,
                              lineSize + 1,
                              block - 1,
                              block,
                              kInputSlots * block - 1,
                              kInputSlots * block,
                              kInputSlots * block + lineSize + lineSize / 2,
                              2 * kInputSlots * block + 1,
                              kWriteBehindBlocks * block - 1,
                              image.size() - lineSize,
                              image.size() - 1};
  LinePlan matrix;
  matrix.useRgbMatrix = true;
  matrix.rgbMatrix.weights = {1, 1, 0, 0, 1, 1, 1, 0, 1};
  matrix.rgbMatrix.divisor = 2;
  for (const NamedPlan& named : {bothWindows()[1], NamedPlan{"matrix", matrix}}) {
    SCOPED_TRACE(named.name);
    expectAlike(streamImage(image, geometry, named.plan, std::nullopt, true),
                streamImage(image, geometry, named.plan));
    for (const std::size_t end : ends) {
      SCOPED_TRACE("at byte " + std::to_string(end));
      const std::string cut = image.substr(0, end);
      expectAlike(streamImage(cut, geometry, named.plan, std::nullopt, true),
                  streamImage(cut, geometry, named.plan));
      expectAlike(streamImage(image, geometry, named.plan, end, true),
                  streamImage(image, geometry, named.plan, end));
    }
    // The writer held up while the ring fills, then refusing in the first block handed over
    // after the progress is due: none is shown past the lines written.
    const std::size_t room = (kInputSlots - 1) * block + lineSize / 2;
    expectAlike(streamImage(image, geometry, named.plan, room, true),
                streamImageSlowly(image, geometry, named.plan, room));
  }
}

// The point of holding back: off a terminal a block of lines is one write, on one each line.
TEST(LinePipelineTest, OffATerminalTheOutputIsWrittenInBlocks) {
  KUV_SKIP_ON_WINDOWS("no stream that counts its writes");
  struct Case {
    int width, height;
    std::size_t heldCalls;
  };
  const Case cases[] = {
      {4096, 12, 3},  // five lines to a block
      {4, 100, 1},    // the whole image in one block
      {32767, 3, 3},  // lines wider than a block: one to a block
  };
  for (const NamedPlan& named : bothWindows()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(named.name + ", width " + std::to_string(c.width));
      const ImageGeometry geometry = geometryOf(c.width, c.height);
      const std::string image = randomBytes(imageBytes(c.width, c.height), 37);
      const StreamedRun held = streamImage(image, geometry, named.plan);
      const StreamedRun atOnce = streamImage(image, geometry, named.plan, std::nullopt, true);
      EXPECT_EQ(held.outputCalls, c.heldCalls);
      EXPECT_EQ(atOnce.outputCalls, std::size_t(c.height));
      EXPECT_EQ(held.output, atOnce.output);
      EXPECT_EQ(held.console, atOnce.console);
    }
  }
}

// Between files a copy that changes no byte is the host's, in chunks: every run ends as the
// line loop ends it, complete, with an input that ends early or a write refused (a full
// disk), at and between line edges and around the edge of a chunk.
TEST(LinePipelineTest, ACopyBetweenFilesEndsAsTheLineLoop) {
  KUV_SKIP_ON_WINDOWS("no limit on the size of files");
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{3, 1}, Size{3, 2}, Size{3, 4}, Size{4096, 700}}) {
    const ImageGeometry geometry = geometryOf(size.width, size.height);
    const std::string image = randomBytes(imageBytes(size.width, size.height), 41);
    const std::size_t lineSize = imageBytes(size.width, 1);
    std::vector<std::size_t> ends;
    if (size.height < 10) {
      for (std::size_t at = 0; at <= image.size(); at += lineSize / 3) {
        ends.push_back(at);
      }
    } else {
      const std::size_t chunk = kCopyChunkBytes / lineSize * lineSize;
      ends = {0,     1,         lineSize,         chunk - lineSize, chunk - 1,
              chunk, chunk + 1, chunk + lineSize, image.size() - 1, image.size()};
    }
    for (const std::size_t end : ends) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + ", " +
                   std::to_string(end) + " bytes");
      const std::optional<StreamedRun> cut =
          streamImageBetweenFiles(image.substr(0, end), geometry, LinePlan{}, std::nullopt);
      ASSERT_TRUE(cut.has_value());
      expectAlike(streamImage(image.substr(0, end), geometry, LinePlan{}), *cut);
      const std::optional<StreamedRun> refused =
          streamImageBetweenFiles(image, geometry, LinePlan{}, end);
      ASSERT_TRUE(refused.has_value());
      expectAlike(streamImage(image, geometry, LinePlan{}, end), *refused);
    }
  }
}

// A source that gives `first` bytes, then fails once, then gives the rest: a read may go on
// after an error, as the C library's does.
struct FailingOnce {
  std::string bytes;
  std::size_t first;
  std::size_t at = 0;
  bool failed = false;

  std::ptrdiff_t read(char* buffer, std::size_t size) {
    if (at == first && !failed) {
      failed = true;
      errno = EIO;
      return -1;
    }
    const std::size_t end = at < first ? first : bytes.size();
    const std::size_t taken = std::min(size, end - at);
    bytes.copy(buffer, taken, at);
    at += taken;
    return static_cast<std::ptrdiff_t>(taken);
  }
};

// A short read ends the input there: lines read after a failure would be shifted.
TEST(ImageInputTest, AShortReadIsFinal) {
  KUV_SKIP_ON_WINDOWS("no stream with a reader of its own");
  FailingOnce source{"ABCDEFGHIJKLMNOabcdefghijklmnopqrstuvwxyz", 15};
  const StreamCalls calls{
      [&source](char* buffer, std::size_t size) { return source.read(buffer, size); }, nullptr};
  std::FILE* file = streamOfCalls(calls, "rb");
  ASSERT_NE(file, nullptr);
  std::vector<std::uint8_t> blocks(kInputSlots * 20);  // two lines a block
  ImageInput input = imageInput(file, blocks, 10, 4);
  const std::uint8_t* line = nextInputLine(input);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(std::string(line, line + 10), "ABCDEFGHIJ");
  EXPECT_EQ(nextInputLine(input), nullptr);
  EXPECT_EQ(nextInputLine(input), nullptr);
  std::fclose(file);
}

TEST(LinePipelineTest, FullDiskEndsTheRun) {
  KUV_SKIP_ON_WINDOWS("no /dev/full");
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  const std::string image = randomBytes(imageBytes(2, 2), 3);
  std::FILE* input = memoryFile(image);
  std::FILE* console = std::fopen("/dev/null", "wb");
  const ImageStreams streams{input, full, console, "in.q0", "/dev/full"};
  LineBuffers buffers = allocateLineBuffers(geometryOf(2, 2));
  const RunEnd end = runEndOf([&] { runLinePipeline(streams, geometryOf(2, 2), {}, buffers); });
  EXPECT_EQ(end.code, ExitCode::kFile);
  EXPECT_EQ(end.message, "\r\n\a error: Can't write /dev/full\r\n");
  std::fclose(console);
  std::fclose(input);
  std::fclose(full);
}

TEST(LineWindowTest, RingsRotateByReferenceAndSurviveAMove) {
  LineBuffers buffers = allocateLineBuffers(geometryOf(3, 1));
  EXPECT_EQ(buffers.inputBlocks.size(), inputBlocksSize(9, 1));
  EXPECT_EQ(buffers.planes[0].size(), 5u);
  EXPECT_EQ(buffers.scratch[5].size(), 3u);
  const PlaneRing before = buffers.rings[1];
  rotateRings(buffers);
  EXPECT_EQ(buffers.rings[1].above, before.current);
  EXPECT_EQ(buffers.rings[1].current, before.below);
  EXPECT_EQ(buffers.rings[1].below, before.above);
  const std::size_t currentIndex = std::size_t(buffers.rings[2].current - buffers.planes.data());
  LineBuffers moved = std::move(buffers);
  EXPECT_EQ(moved.rings[2].current, &moved.planes[currentIndex]);
  EXPECT_TRUE(fitsWidth(moved, 3));
  EXPECT_FALSE(fitsWidth(moved, 4));
  moved.scratch[2].pop_back();  // every buffer counts, the stage scratch lines too
  EXPECT_FALSE(fitsWidth(moved, 3));
}

TEST(LinePipelineTest, BuffersTooNarrowAreReplaced) {
  const std::string image = randomBytes(imageBytes(9, 2), 4);
  std::FILE* input = memoryFile(image);
  std::FILE* output = scratchStream();
  CapturedConsole console;
  LineBuffers narrow = allocateLineBuffers(geometryOf(2, 2));
  runLinePipeline({input, output, console.file(), "in.q0", "out.q0"}, geometryOf(9, 2), {}, narrow);
  EXPECT_EQ(scratchText(output), image);
  std::fclose(output);
  EXPECT_TRUE(fitsWidth(narrow, 9));
  std::fclose(input);
}

}  // namespace
}  // namespace kuv
