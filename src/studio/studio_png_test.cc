// A PNG picture is what q0png -r makes of it, and the command line names that Q0 image.
#include <gtest/gtest.h>
#include <zlib.h>

#include "host/memory_streams.h"
#include "q0png/png_bridge.h"
#include "q0png/test_png.h"
#include "studio/picture_reduction.h"
#include "studio/picture_thumbnails.h"
#include "studio/studio_answers.h"
#include "studio/studio_engine.h"
#include "studio/studio_requests.h"
#include "test_support.h"

namespace kuv::studio {
namespace {

TEST(StudioPngTest, APngPictureHoldsTheBytesOfItsConversion) {
  const ScratchFolder folder;
  TestPng greyAlpha = pngOf(5, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 8,
                            bytesFrom({0,  255, 50, 128, 100, 0,  150, 64, 200, 255, 1,  2,  3,  4,
                                       5,  6,   7,  8,   9,   10, 11,  12, 13,  14,  15, 16, 17, 18,
                                       19, 20,  21, 22,  23,  24, 25,  26, 27,  28,  29, 30}));
  TestPng interlaced = pngOf(7, 9, PNG_COLOR_TYPE_RGB, 8, patternPixels(7, 9));
  interlaced.interlaced = true;
  for (const TestPng& png : {greyAlpha, interlaced}) {
    writeFile("photo.PNG", encodeTestPng(png));
    CapturedOutput console;
    convertPngToQ0("photo.PNG", "photo.q0", console.file());
    const std::unique_ptr<Studio> studio = openStudio({"photo.PNG"});
    const nlohmann::json picture = encodeAnswer(describeStudio(*studio))["picture"];
    EXPECT_EQ(picture["kind"], "png");
    EXPECT_EQ(picture["width"], png.width);
    EXPECT_EQ(picture["height"], png.height);
    EXPECT_TRUE(picture["sizeFrom"].is_null());
    const Rendered rendered = renderPreview(
        *studio,
        decodeRenderRequest({{"settings", {{"b", {{"rgb", "1"}}}}}, {"view", {{"before", true}}}}));
    EXPECT_TRUE(rendered.before == readFile("photo.q0"));
    EXPECT_EQ(encodeAnswer(rendered.meta)["commandLine"], "kuv -b1 photo.q0 out");
  }
  writeFile("broken.png", truncatedPng());
  const RunEnd end = runEndOf([] { openStudio({"broken.png"}); });
  EXPECT_EQ(end.message, "\a error: Invalid broken.png\r\n");
}

// A 1 x 1 PNG whose header says 16000 x 16000: opening it must not begin to decode 768 MB.
TEST(StudioPngTest, APngTooLargeIsRefusedFromItsHeader) {
  const ScratchFolder folder;
  std::string png = encodeTestPng(pngOf(1, 1, PNG_COLOR_TYPE_RGB, 8, bytesFrom({1, 2, 3})));
  for (const std::size_t at : {16U, 20U}) {  // width and height, big-endian
    png.replace(at, 4, std::string("\x00\x00\x3e\x80", 4));
  }
  const auto crc =
      static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));
  for (std::size_t i = 0; i < 4; ++i) {
    png[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xffU);
  }
  writeFile("huge.png", png);
  EXPECT_EQ(runEndOf([] { openStudio({"huge.png"}); }).message,
            "\a error: Too large to open (16000 X 16000 pixels): huge.png\r\n");
}

// The listing's small picture of a PNG is its conversion reduced, as a Q0 picture's is.
TEST(StudioPngTest, AListedPngHasTheThumbnailOfItsConversion) {
  const ScratchFolder folder;
  writeFile("photo.png",
            encodeTestPng(pngOf(30, 20, PNG_COLOR_TYPE_RGB, 8, patternPixels(30, 20))));
  CapturedOutput console;
  convertPngToQ0("photo.png", "photo.q0", console.file());
  const std::string converted = readFile("photo.q0");
  const std::unique_ptr<Studio> studio = openStudio({""});
  ThumbnailCache cache;
  const auto made = pictureThumbnail(*studio, cache, {.name = "photo.png", .side = 10});
  EXPECT_EQ(made->width, 10);
  EXPECT_EQ(made->height, 7);
  const std::vector<std::uint8_t> expected = reducePixels(
      std::span(reinterpret_cast<const std::uint8_t*>(converted.data()), converted.size()),
      {30, 20}, 3);
  EXPECT_TRUE(made->pixels == std::string(expected.begin(), expected.end()));
}

}  // namespace
}  // namespace kuv::studio
