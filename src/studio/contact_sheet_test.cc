// The contact sheet, the listing's thumbnails and a look compared in place of before, each
// against the bytes the real kuv writes.
#include "studio/contact_sheet.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cli_support.h"
#include "studio/picture_reduction.h"
#include "studio/picture_thumbnails.h"
#include "studio/studio_refusal.h"
#include "studio/studio_requests.h"
#include "test_support.h"

namespace kuv::studio {
namespace {

const char* const kSampleFiles[] = {"KUV.GTH",    "chart.q0",   "chart.ipr",   "warm.tbl",
                                    "pastel.tbl", "poster.tbl", "sepia.mtx",   "vivid.mtx",
                                    "luma.mtx",   "swap.mtx",   "laplace.opr", "sharpen.opr"};

// The samples and a picture of noise whose size no factor divides, in a scratch folder.
class ContactSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kSampleFiles) {
      writeFile(name, sampleData(name));
    }
    // Every sample look, one kuv refuses, and one the controls can't show (-g twice).
    writeFile("KUV.PRC", sampleData("KUV.PRC") + "BROKEN -olaplace -z5\r\nTWICE -g1.2 -g0.8\r\n");
    writeImage("noise", kWidth, kHeight, randomImage(kWidth, kHeight, 7));
  }
  static constexpr int kWidth = 203;
  static constexpr int kHeight = 131;
  ScratchFolder folder_;
  EnvironmentOverride path_{"PATH", std::nullopt};
  EnvironmentOverride kuvPath_{"KUVPATH", std::nullopt};
};

std::string textOf(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// kuv's output of `words` on `input`, or its console when it fails.
std::string kuvOutput(const std::vector<std::string>& words, const std::string& input) {
  std::vector<std::string> run = words;
  run.insert(run.end(), {input, "out"});
  const CliResult result = runKuvCommand(run);
  return result.exitCode == 0 ? readFile("out.q0") : result.output;
}

TEST_F(ContactSheetTest, EachLookIsWhatKuvWritesReducedAsTheFitView) {
  const std::unique_ptr<Studio> studio = openStudio({"noise"});
  const int factor = 3;  // 203 / 64 and 131 / 64, rounded down: never stretched
  const ImageGeometry geometry{kWidth, kHeight};
  const std::string reduced = textOf(reducePixels(studio->picture->pixels, geometry, factor));
  writeImage("small", 68, 44, reduced);
  std::vector<SheetLook> looks;
  for (const std::size_t first : {std::size_t{0}, kLooksPerSheet}) {
    ContactSheet sheet = renderSheet(*studio, {.side = 64, .first = first});
    EXPECT_EQ(sheet.total, 16U);
    EXPECT_EQ(sheet.first, first);
    EXPECT_EQ(sheet.width, 68);
    EXPECT_EQ(sheet.height, 44);
    EXPECT_TRUE(sheet.reduced);
    EXPECT_EQ(sheet.looks.size(), first == 0 ? kLooksPerSheet : 16 - kLooksPerSheet);
    looks.insert(looks.end(), sheet.looks.begin(), sheet.looks.end());
  }
  for (const SheetLook& look : looks) {
    SCOPED_TRACE(look.name + " " + look.words);
    const std::vector<std::string> words = {"-p" + look.name};
    const bool neighbourhood =
        look.words.find("-o") != std::string::npos || look.words.find("-z") != std::string::npos;
    if (!look.refused.empty()) {
      EXPECT_EQ(look.name, "BROKEN");
      EXPECT_NE(kuvOutput(words, "noise").find(look.refused + "\r\n"), std::string::npos);
      EXPECT_TRUE(look.pixels.empty());
      continue;
    }
    EXPECT_EQ(look.fromResult, neighbourhood);
    EXPECT_FALSE(look.approximate);
    const std::string expected =
        neighbourhood ? textOf(reducePixels(bytesOf(kuvOutput(words, "noise")), geometry, factor))
                      : kuvOutput(words, "small");
    EXPECT_TRUE(look.pixels == expected);
    EXPECT_EQ(look.settings.has_value(), look.name != "TWICE");
  }
  ASSERT_EQ(looks.front().name, "WARM");
  EXPECT_EQ(wordTexts(wordsOf(*looks.front().settings)),
            (std::vector<std::string>{"-as1.1", "-twarm"}));
}

TEST_F(ContactSheetTest, SheetRequestsOutOfRangeAreRefused) {
  const std::unique_ptr<Studio> studio = openStudio({"noise"});
  struct Case {
    SheetRequest request;
    int status;
  };
  const Case cases[] = {
      {{.side = 0}, 400}, {{.side = kLargestSheetSide + 1}, 400}, {{.side = 64, .first = 16}, 400}};
  for (const Case& c : cases) {
    try {
      renderSheet(*studio, c.request);
      ADD_FAILURE() << c.request.side << " " << c.request.first;
    } catch (const StudioRefusal& refusal) {
      EXPECT_EQ(refusal.status, c.status) << refusal.message;
    }
  }
  EXPECT_EQ(renderSheet(*studio, {.side = kLargestSheetSide}).width, kWidth);
  const std::unique_ptr<Studio> none = openStudio({""});
  EXPECT_THROW(renderSheet(*none, {}), StudioRefusal);
  // Without a procedure file the sheet is empty, not refused.
  std::filesystem::remove("KUV.PRC");
  EXPECT_EQ(renderSheet(*studio, {}).total, 0U);
}

TEST_F(ContactSheetTest, ThumbnailsAreTheListedPicturesReducedAndKept) {
  writeFile("empty.q0", "");
  const std::unique_ptr<Studio> studio = openStudio({""});
  ThumbnailCache cache;
  const auto chart = pictureThumbnail(*studio, cache, {.name = "chart.q0", .side = 128});
  EXPECT_EQ(chart->width, 128);
  EXPECT_EQ(chart->height, 80);
  EXPECT_EQ(chart->sourceWidth, 640);
  EXPECT_TRUE(chart->pixels ==
              textOf(reducePixels(bytesOf(sampleData("chart.q0")), {640, 400}, 5)));
  EXPECT_EQ(pictureThumbnail(*studio, cache, {.name = "chart.q0", .side = 128}), chart);
  const auto whole = pictureThumbnail(*studio, cache, {.name = "noise.q0", .side = 256});
  EXPECT_EQ(whole->width, kWidth);
  EXPECT_TRUE(whole->pixels == readFile("noise.q0"));
  // A picture written anew is read anew.
  writeFile("noise.q0", std::string(std::size_t{kWidth} * kHeight * 3, '\x40'));
  std::filesystem::last_write_time(
      "noise.q0", std::filesystem::last_write_time("noise.q0") + std::chrono::seconds(2));
  EXPECT_TRUE(pictureThumbnail(*studio, cache, {.name = "noise.q0", .side = 256})->pixels ==
              readFile("noise.q0"));

  struct Case {
    ThumbnailRequest request;
    int status;
  };
  const Case cases[] = {{{.name = "chart.q0", .side = 0}, 400},
                        {{.name = "chart.q0", .side = kLargestThumbnailSide + 1}, 400},
                        {{.name = "chart.ipr"}, 404},
                        {{.name = "./chart.q0"}, 404},
                        {{.name = "missing.q0"}, 404}};
  for (const Case& c : cases) {
    try {
      pictureThumbnail(*studio, cache, c.request);
      ADD_FAILURE() << c.request.name;
    } catch (const StudioRefusal& refusal) {
      EXPECT_EQ(refusal.status, c.status) << refusal.message;
    }
  }
  EXPECT_EQ(runEndOf([&] { pictureThumbnail(*studio, cache, {.name = "empty.q0"}); }).message,
            "\a error: Abnormal end of empty.q0\r\n");
}

TEST_F(ContactSheetTest, AComparedLookTakesThePlaceOfBefore) {
  const std::unique_ptr<Studio> studio = openStudio({"noise"});
  const nlohmann::json compares[] = {{{"procedure", "WARM"}}, {{"z", 5}, {"f", true}}};
  for (const nlohmann::json& compare : compares) {
    SCOPED_TRACE(compare.dump());
    const Rendered rendered =
        renderPreview(*studio, decodeRenderRequest({{"settings", {{"g", {{"v", "1.2"}}}}},
                                                    {"view", {{"scale", "full"}, {"before", true}}},
                                                    {"compare", compare}}));
    EXPECT_TRUE(rendered.after == kuvOutput({"-gv1.2"}, "noise"));
    ASSERT_TRUE(rendered.meta.compare);
    EXPECT_TRUE(rendered.before == kuvOutput(rendered.meta.compare->words, "noise"));
    EXPECT_FALSE(rendered.meta.compare->refused);
  }
  // One kuv refuses: the picture before stays, with kuv's line.
  const Rendered refused =
      renderPreview(*studio, decodeRenderRequest({{"view", {{"scale", "full"}, {"before", true}}},
                                                  {"compare", {{"procedure", "BROKEN"}}}}));
  EXPECT_TRUE(refused.before == readFile("noise.q0"));
  ASSERT_TRUE(refused.meta.compare);
  EXPECT_TRUE(refused.meta.compare->refused);
}

}  // namespace
}  // namespace kuv::studio
