// Reduced copies, the rows a band computes, curves and histograms.
#include "studio/studio_preview.h"

#include <gtest/gtest.h>

#include <thread>

#include "driver/run_driver.h"
#include "host/memory_streams.h"
#include "studio/studio_answers.h"
#include "studio/studio_engine.h"
#include "studio/studio_picture.h"
#include "studio/studio_refusal.h"
#include "studio/studio_requests.h"
#include "test_support.h"

namespace kuv::studio {
namespace {

// Tests the reduction, the band arithmetic, the curves, the histograms and the view decoder,
// mostly on inputs small enough to work out by hand. Plans are made from option words as the
// command line reads them, with placeholder input and output names added. Two tests go through a
// whole studio: one compares its fit view with a reduction and pipeline run done here, the other
// compares renders made at once with the same renders made alone.
LinePlan planOf(const std::vector<std::string>& words) {
  std::vector<std::string> all = words;
  all.insert(all.end(), {"in", "out"});
  CapturedOutput console;
  return loadLinePlan(readRunWords(all, console.file()), console.file());
}

TEST(StudioPreviewTest, AReducedPixelIsTheRoundedMeanOfItsBlock) {
  // 3 x 3 pixels of one channel value each (R = G = B), reduced by 2: the blocks at the right
  // and at the bottom hold fewer pixels.
  const std::uint8_t values[] = {0, 1, 10, 2, 2, 20, 100, 200, 255};
  std::vector<std::uint8_t> pixels;
  for (std::uint8_t value : values) {
    // The third channel runs the other way, so it rounds on its own: the first block sums to 255 +
    // 254 + 253 + 253 = 1015, and 253.75 becomes 254.
    pixels.insert(pixels.end(), {value, value, std::uint8_t(255 - value)});
  }
  const ImageGeometry geometry{3, 3};
  EXPECT_EQ(reducedSize(geometry, 2).width, 2);
  EXPECT_EQ(reducedSize(geometry, 2).height, 2);
  const std::vector<std::uint8_t> reduced = reducePixels(pixels, geometry, 2);
  // (0+1+2+2)/4 = 1.25, (10+20)/2 = 15, (100+200)/2 = 150, 255.
  const std::vector<std::uint8_t> expected = {1, 1, 254, 15, 15, 240, 150, 150, 105, 255, 255, 0};
  EXPECT_EQ(reduced, expected);
  // At factor 1 each block is one pixel, so the copy equals the original.
  EXPECT_EQ(reducePixels(pixels, geometry, 1), pixels);
  // A factor larger than both sides leaves one block of 9 pixels: 590 / 9 = 65.6 gives 66, and
  // 1705 / 9 = 189.4 gives 189.
  EXPECT_EQ(reducePixels(pixels, geometry, 5), std::vector<std::uint8_t>({66, 66, 189}));
}

// Each reduced value straight from its block, pixel by pixel: what the fast reduction must
// give byte for byte.
std::uint8_t plainBlockMean(const std::vector<std::uint8_t>& pixels, ImageGeometry geometry,
                            int factor, int column, int row, int channel) {
  std::uint64_t sum = 0;
  std::uint64_t count = 0;
  for (int y = row * factor; y < std::min<int>((row + 1) * factor, geometry.height); ++y) {
    for (int x = column * factor; x < std::min<int>((column + 1) * factor, geometry.width); ++x) {
      sum += pixels[(std::size_t(y) * std::size_t(geometry.width) + std::size_t(x)) * 3 +
                    std::size_t(channel)];
      ++count;
    }
  }
  return static_cast<std::uint8_t>((sum + count / 2) / count);
}

TEST(StudioPreviewTest, TheReductionMatchesThePlainBlockMeanAtEverySize) {
  struct Case {
    std::int16_t width;
    std::int16_t height;
    int factor;
  };
  // Whole blocks, partial ones at the right and bottom, a factor larger than the picture, and
  // white pixels (the largest sums).
  const Case cases[] = {{16, 8, 4}, {17, 9, 4}, {5, 300, 7}, {301, 3, 2}, {6, 6, 9}, {64, 64, 64}};
  for (const Case& c : cases) {
    const ImageGeometry geometry{c.width, c.height};
    std::vector<std::uint8_t> pixels(std::size_t(c.width) * std::size_t(c.height) * 3);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : pixels) {
      state = state * 1103515245U + 12345U;
      byte = (state >> 20) % 3 == 0 ? std::uint8_t{255} : static_cast<std::uint8_t>(state >> 24);
    }
    const std::vector<std::uint8_t> reduced = reducePixels(pixels, geometry, c.factor);
    const ReducedSize size = reducedSize(geometry, c.factor);
    ASSERT_EQ(reduced.size(), std::size_t(size.width) * std::size_t(size.height) * 3);
    for (int row = 0; row < size.height; ++row) {
      for (int column = 0; column < size.width; ++column) {
        for (int channel = 0; channel < 3; ++channel) {
          ASSERT_EQ(reduced[(std::size_t(row) * std::size_t(size.width) + std::size_t(column)) * 3 +
                            std::size_t(channel)],
                    plainBlockMean(pixels, geometry, c.factor, column, row, channel))
              << c.width << " x " << c.height << " by " << c.factor << " at " << column << ", "
              << row;
        }
      }
    }
  }
}

TEST(StudioPreviewTest, TheFitFactorNeverLeavesACopySmallerThanTheView) {
  struct Case {
    std::int16_t width, height;
    int maxWidth, maxHeight, factor;
  };
  const Case cases[] = {
      {640, 400, 640, 400, 1},     {641, 400, 640, 400, 1},  {640, 400, 505, 600, 1},
      {1280, 800, 640, 400, 2},    {1279, 800, 640, 400, 2}, {1279, 799, 640, 400, 1},
      {4096, 4096, 1600, 1000, 4}, {1, 32767, 1, 1, 32767},  {100, 100, 1000, 1000, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(fitFactor({c.width, c.height}, c.maxWidth, c.maxHeight), c.factor)
        << c.width << " x " << c.height;
  }
}

TEST(StudioPreviewTest, ABandReadsOnlyTheRowsItsOutputNeeds) {
  // One flat colour is enough, because only the range of rows read is compared, not the bytes.
  const std::vector<std::uint8_t> pixels(std::size_t{4} * 10 * 3, 50);
  const ImageGeometry geometry{4, 10};
  struct Case {
    std::vector<std::string> words;
    std::pair<int, int> computed;
  };
  // Without HSV the band reads just its own rows. -z5 and -ah2 both need HSV and so one more row
  // on each side, while -f has to start from the top.
  const Case cases[] = {{{"-a2"}, {3, 6}}, {{"-z5"}, {2, 7}}, {{"-f"}, {0, 7}}, {{"-ah2"}, {2, 7}}};
  for (const Case& c : cases) {
    EXPECT_EQ(runPlanOnRows(planOf(c.words), pixels, geometry, 3, 6).computed, c.computed)
        << c.words[0];
  }
  // A band that is the whole picture has no rows around it: -1 is clamped to 0 and 11 to 10.
  EXPECT_EQ(runPlanOnRows(planOf({"-z5"}), pixels, geometry, 0, 10).computed, std::pair(0, 10));
}

TEST(StudioPreviewTest, CurvesAreTheTablesKuvBuilds) {
  const Curves curves = curvesOf(planOf({"-a-1", "-b255", "-qs2", "-ah2"}));
  const auto curve = [&curves](ChannelId channel) { return curves[std::size_t(channel - kRed)]; };
  for (std::size_t v = 0; v < 256; ++v) {
    EXPECT_EQ(curve(kRed)[v], 255 - v);
    EXPECT_EQ(curve(kBlue)[v], 255 - v);
    EXPECT_EQ(curve(kSaturation)[v], v < 128 ? 0 : 255);
    EXPECT_EQ(curve(kValue)[v], v);
  }
  EXPECT_EQ(curve(kHue)[64], 128);  // the hue's slope 2 about the origin 0
}

TEST(StudioPreviewTest, HistogramsCountEachChannelAndTheLargest) {
  const std::vector<std::uint8_t> pixels = {10, 20, 30, 10, 200, 0, 255, 255, 255};
  const Histograms histograms = histogramsOf(pixels);
  EXPECT_EQ(histograms.red[10], 2);
  EXPECT_EQ(histograms.red[255], 1);
  EXPECT_EQ(histograms.green[20], 1);
  EXPECT_EQ(histograms.blue[0], 1);
  EXPECT_EQ(histograms.value[30], 1);
  EXPECT_EQ(histograms.value[200], 1);
  EXPECT_EQ(histograms.value[255], 1);
  int total = 0;
  for (const std::uint32_t count : histograms.value) {
    total += static_cast<int>(count);
  }
  EXPECT_EQ(total, 3);
}

TEST(StudioPreviewTest, ALargePictureFitsAsItsReducedCopy) {
  const ScratchFolder folder;
  const int width = 300;
  const int height = 200;
  std::string bytes;
  for (int at = 0; at < width * height * 3; ++at) {
    bytes += static_cast<char>((at * 7 + at / 900) & 0xFF);
  }
  writeImage("big", width, height, bytes);
  const std::unique_ptr<Studio> studio = openStudio({"big"});
  const Rendered rendered = renderPreview(
      *studio,
      decodeRenderRequest({{"settings", {{"z", 3}}},
                           {"view", {{"maxWidth", 100}, {"maxHeight", 150}, {"before", true}}}}));
  nlohmann::json image = {{"width", 100},       {"height", 67},        {"top", 0},
                          {"left", 0},          {"reduced", true},     {"approximate", true},
                          {"sourceWidth", 300}, {"sourceHeight", 200}, {"fromResult", false}};
  EXPECT_EQ(encodeAnswer(rendered.meta)["image"], image);
  const std::vector<std::uint8_t> pixels(bytes.begin(), bytes.end());
  const std::vector<std::uint8_t> reduced = reducePixels(pixels, {300, 200}, 3);
  EXPECT_TRUE(rendered.before == std::string(reduced.begin(), reduced.end()));
  EXPECT_TRUE(rendered.after == runPlan(planOf({"-z3"}), reduced, {100, 67}));
  // Asked for exactly: kuv's full-size result, reduced.
  const Rendered exact = renderPreview(
      *studio,
      decodeRenderRequest({{"settings", {{"z", 3}}},
                           {"view", {{"maxWidth", 100}, {"maxHeight", 150}, {"exact", true}}}}));
  image["approximate"] = false;
  image["fromResult"] = true;
  EXPECT_EQ(encodeAnswer(exact.meta)["image"], image);
  const std::string whole = runPlan(planOf({"-z3"}), pixels, {300, 200});
  const std::vector<std::uint8_t> expected =
      reducePixels(std::vector<std::uint8_t>(whole.begin(), whole.end()), {300, 200}, 3);
  EXPECT_TRUE(exact.after == std::string(expected.begin(), expected.end()));
  // Without a neighbourhood option the reduced copy is filtered, exact or not.
  const Rendered perPixel = renderPreview(
      *studio,
      decodeRenderRequest({{"settings", {{"a", {{"rgb", "1.2"}}}}},
                           {"view", {{"maxWidth", 100}, {"maxHeight", 150}, {"exact", true}}}}));
  EXPECT_EQ(encodeAnswer(perPixel.meta)["image"]["approximate"], false);
  EXPECT_TRUE(perPixel.after == runPlan(planOf({"-a1.2"}), reduced, {100, 67}));
}

TEST(StudioPreviewTest, AnExactFitViewIsKuvsWholeResultReduced) {
  // Tall enough for several bands of rows, and a factor that does not divide the height.
  const ScratchFolder folder;
  const int width = 40;
  const int height = 700;
  std::string bytes;
  for (int at = 0; at < width * height * 3; ++at) {
    bytes += static_cast<char>((at * 29 + at / 120 * 7) & 0xFF);
  }
  writeImage("tall", width, height, bytes);
  writeFile("laplace.opr", sampleData("laplace.opr"));
  const std::unique_ptr<Studio> studio = openStudio({"tall"});
  const std::vector<std::uint8_t> pixels(bytes.begin(), bytes.end());
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"-z3"}, {"-olaplace", "-w"}, {"-f", "-gv1.2"}}) {
    nlohmann::json settings = {{"z", 3}};
    if (words[0] == "-olaplace") {
      settings = {{"o", "laplace"}, {"w", true}};
    } else if (words[0] == "-f") {
      settings = {{"f", true}, {"g", {{"v", "1.2"}}}};
    }
    const Rendered exact = renderPreview(
        *studio,
        decodeRenderRequest({{"settings", settings},
                             {"view", {{"maxWidth", 40}, {"maxHeight", 100}, {"exact", true}}}}));
    const std::string whole = runPlan(planOf(words), pixels, {40, 700});
    const std::vector<std::uint8_t> expected =
        reducePixels(std::vector<std::uint8_t>(whole.begin(), whole.end()), {40, 700}, 7);
    EXPECT_EQ(encodeAnswer(exact.meta)["image"]["fromResult"], true) << words[0];
    EXPECT_TRUE(exact.after == std::string(expected.begin(), expected.end())) << words[0];
  }
}

TEST(StudioPreviewTest, RendersAtOnceGiveWhatEachGivesAlone) {
  const ScratchFolder folder;
  std::string bytes;
  for (int at = 0; at < 200 * 120 * 3; ++at) {
    bytes += static_cast<char>((at * 13 + at / 600) & 0xFF);
  }
  writeImage("big", 200, 120, bytes);
  const std::unique_ptr<Studio> studio = openStudio({"big"});
  const nlohmann::json requests[] = {
      {{"settings", {{"z", 5}}}, {"view", {{"maxWidth", 50}}}},
      {{"settings", {{"f", true}}}, {"view", {{"maxWidth", 70}}}},
      {{"settings", {{"a", {{"h", "2"}}}}}, {"view", {{"scale", "full"}, {"rows", {10, 90}}}}},
      {{"settings", {{"g", {{"rgb", "0"}}}}}, {"view", {{"maxWidth", 50}}}},
  };
  // Each alone, on a studio of its own: no reduced copy made yet.
  std::vector<std::string> alone;
  for (const nlohmann::json& request : requests) {
    const Rendered rendered = renderPreview(*openStudio({"big"}), decodeRenderRequest(request));
    alone.push_back(encodeAnswer(rendered.meta).dump() + rendered.after);
  }
  std::vector<std::thread> threads;
  std::vector<std::string> together(std::size(requests) * 8);
  for (std::size_t at = 0; at < together.size(); ++at) {
    threads.emplace_back([&, at] {
      const Rendered rendered =
          renderPreview(*studio, decodeRenderRequest(requests[at % std::size(requests)]));
      together[at] = encodeAnswer(rendered.meta).dump() + rendered.after;
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (std::size_t at = 0; at < together.size(); ++at) {
    EXPECT_TRUE(together[at] == alone[at % std::size(requests)]) << at;
  }
}

TEST(StudioPreviewTest, MalformedViewsAreRefused) {
  const nlohmann::json cases[] = {
      "fit",
      {{"scale", "half"}},
      {{"maxWidth", 0}},
      {{"maxHeight", 40000}},
      {{"rows", {0, 2}}},
      {{"columns", {0, 2}}},
      {{"scale", "full"}, {"columns", {5, 2}}},
      {{"scale", "full"}, {"rows", {3, 3}}},
      {{"scale", "full"}, {"rows", {-1, 3}}},
      {{"scale", "full"}, {"rows", {1}}},
      {{"before", 1}},
      {{"zoom", 2}},
  };
  for (const nlohmann::json& view : cases) {
    EXPECT_THROW(decodeView(view), StudioRefusal) << view.dump();
  }
}

}  // namespace
}  // namespace kuv::studio
