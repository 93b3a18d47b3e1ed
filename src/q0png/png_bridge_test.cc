// Q0 to PNG and back: round trips, the size from the headers, every kind of PNG made RGB.
#include "q0png/png_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_png.h"
#include "test_support.h"

namespace kuv {
namespace {

// Runs the converters on small images in scratch folders and compares the resulting bytes with
// expected ones. Two tests start from raw Q0 bytes, three to a pixel, and read the PNG back with
// decodeToRgb; the kinds test starts from PNGs that encodeTestPng builds out of variantCases. The
// last test calls layOverWhite directly, to pin down the rounding that the alpha cases rely on.
// Each case gets its own folder and console, so neither files nor text carry over to the next one.
TEST(PngBridgeTest, RoundTripsGiveTheSameBytes) {
  struct Case {
    std::uint32_t width, height;
  };
  // The rows take 3, 9, 15, 1923 and 3 bytes, none a multiple of four, so a row padded to a word
  // boundary would shift the bytes and show up.
  const Case cases[] = {{1, 1}, {3, 2}, {5, 7}, {641, 3}, {1, 300}};
  for (const Case& c : cases) {
    ScratchFolder folder;
    CapturedConsole console;
    const std::string q0 = bytesOf(patternPixels(c.width, c.height));
    writeImage("pic", c.width, c.height, q0);
    convertQ0ToPng("pic.q0", "pic.png", console.file());
    const std::string png = readFile("pic.png");
    const std::optional<PngHeader> header = pngHeaderOf(png);
    ASSERT_TRUE(header) << c.width << "x" << c.height;
    EXPECT_EQ(header->width, c.width);
    EXPECT_EQ(header->height, c.height);
    EXPECT_EQ(header->bitDepth, 8);
    EXPECT_EQ(header->colourType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(header->interlace, PNG_INTERLACE_NONE);
    // Decoded here apart from convertPngToQ0: a mistake mirrored in both directions, such as
    // swapped colours, would cancel out in the round trip alone.
    EXPECT_EQ(decodeToRgb(png), q0) << c.width << "x" << c.height;

    convertPngToQ0("pic.png", "back.q0", console.file());
    EXPECT_EQ(readFile("back.q0"), q0) << c.width << "x" << c.height;
    EXPECT_EQ(readFile("back.ipr"), sizeLine(c.width, c.height));
    EXPECT_EQ(console.text(), "pic.q0 => pic.png\r\npic.png => back.q0\r\n");
  }
}

TEST(PngBridgeTest, SizeComesFromTheHeadersLikeTheFilters) {
  struct Case {
    const char* fal;  // nullptr: no such file
    const char* ipr;
    std::uint32_t width, height;
    const char* console;
  };
  // Without headers the size falls back to 640 X 400 and the console says so. The second case
  // takes the second line of the .fal, and the third lets the .ipr win over a .fal that says 4 4.
  const Case cases[] = {
      {nullptr, nullptr, 640, 400, "assume Q0 size: 640 X 400\r\npic.q0 => pic.png\r\n"},
      {"1024 768\r\n3 2\r\n", nullptr, 3, 2, "pic.q0 => pic.png\r\n"},
      {"\r\n4 4\r\n", "2 3\r\n", 2, 3, "pic.q0 => pic.png\r\n"},
  };
  // More bytes than any case needs: the rest is not part of the picture.
  const std::string q0 = bytesOf(patternPixels(640, 401));
  for (const Case& c : cases) {
    ScratchFolder folder;
    CapturedConsole console;
    writeFile("pic.q0", q0);
    writeHeaders("pic", c.fal, c.ipr);
    convertQ0ToPng("pic.q0", "pic.png", console.file());
    EXPECT_EQ(console.text(), c.console);
    const std::string pixels = decodeToRgb(readFile("pic.png"));
    // For 3 x 2 only the first 18 bytes may appear in the PNG; for 640 x 400 the last 1920 bytes
    // of q0, one row, stay unused.
    EXPECT_EQ(pixels, q0.substr(0, std::size_t{c.width} * c.height * 3))
        << c.width << "x" << c.height;
  }
}

// One PNG to encode and the RGB bytes its conversion must give; `what` only labels a failure.
struct VariantCase {
  const char* what;
  TestPng png;
  std::vector<std::uint8_t> q0;
};

std::vector<VariantCase> variantCases() {
  // Packed samples are read from the high bits down: 0x60 at 1 bit is 0, 1, 1, 0; 0x5F at 4 bits
  // is 5 and 15, times 17 gives 85 and 255; 0x84 at 2 bits is palette entries 2, 0, 1.
  std::vector<VariantCase> cases = {
      {"grey 8", pngOf(3, 1, PNG_COLOR_TYPE_GRAY, 8, bytesFrom({0, 128, 255})),
       bytesFrom({0, 0, 0, 128, 128, 128, 255, 255, 255})},
      {"grey 1", pngOf(4, 1, PNG_COLOR_TYPE_GRAY, 1, bytesFrom({0x60})),
       bytesFrom({0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0})},
      {"grey 4", pngOf(2, 1, PNG_COLOR_TYPE_GRAY, 4, bytesFrom({0x5F})),
       bytesFrom({85, 85, 85, 255, 255, 255})},
      // Rounded, not cut: 0x00FF is 0.996 and 0xFF00 254.004 in 8 bits.
      {"grey 16", pngOf(2, 1, PNG_COLOR_TYPE_GRAY, 16, bytesFrom({0x00, 0xFF, 0xFF, 0x00})),
       bytesFrom({1, 1, 1, 254, 254, 254})},
      {"rgb 16",
       pngOf(1, 1, PNG_COLOR_TYPE_RGB, 16, bytesFrom({0x12, 0x34, 0x80, 0x80, 0xFF, 0xFF})),
       bytesFrom({18, 128, 255})},
      {"palette 2", pngOf(3, 1, PNG_COLOR_TYPE_PALETTE, 2, bytesFrom({0x84})),
       bytesFrom({70, 80, 90, 10, 20, 30, 40, 50, 60})},
      {"palette 8 with alpha", pngOf(3, 1, PNG_COLOR_TYPE_PALETTE, 8, bytesFrom({0, 1, 2})),
       bytesFrom({255, 255, 255, 177, 127, 255, 1, 2, 3})},
      {"rgba 8",
       pngOf(3, 1, PNG_COLOR_TYPE_RGBA, 8,
             bytesFrom({200, 100, 50, 255, 200, 100, 50, 0, 1, 0, 255, 128})),
       bytesFrom({200, 100, 50, 255, 255, 255, 128, 127, 255})},
      {"grey alpha 16",
       pngOf(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16,
             bytesFrom({0x80, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00})),
       bytesFrom({128, 128, 128, 255, 255, 255})},
      {"grey 8, 7 transparent", pngOf(2, 1, PNG_COLOR_TYPE_GRAY, 8, bytesFrom({7, 8})),
       bytesFrom({255, 255, 255, 8, 8, 8})},
      {"rgb 8, 1 2 3 transparent",
       pngOf(2, 1, PNG_COLOR_TYPE_RGB, 8, bytesFrom({1, 2, 3, 1, 2, 4})),
       bytesFrom({255, 255, 255, 1, 2, 4})},
      {"rgb 8 interlaced", pngOf(7, 5, PNG_COLOR_TYPE_RGB, 8, patternPixels(7, 5)),
       patternPixels(7, 5)},
  };
  // These lines reach the cases by position, so a case inserted or moved above must be matched by
  // new indexes here.
  cases[5].png.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
  cases[6].png.palette = {{10, 20, 30}, {100, 0, 255}, {1, 2, 3}};
  // Two alpha values for three colours: a palette entry past the end of the list is opaque, so the
  // third colour comes out unchanged.
  cases[6].png.paletteAlpha = {0, 128};
  // The fields are palette index, red, green, blue and grey; a greyscale PNG uses only the last,
  // an RGB one the middle three.
  cases[9].png.transparent = png_color_16{0, 0, 0, 0, 7};
  cases[10].png.transparent = png_color_16{0, 1, 2, 3, 0};
  // At 7 x 5 all seven Adam7 passes hold pixels: the second starts at column 4 and the third at
  // row 4.
  cases[11].png.interlaced = true;
  return cases;
}

TEST(PngBridgeTest, EveryKindOfPngBecomesRgb) {
  for (const VariantCase& c : variantCases()) {
    ScratchFolder folder;
    CapturedConsole console;
    const std::string png = encodeTestPng(c.png);
    // An empty string means the test's own encoder failed, which must not be blamed on the
    // conversion.
    ASSERT_FALSE(png.empty()) << c.what;
    writeFile("in.png", png);
    convertPngToQ0("in.png", "out.q0", console.file());
    EXPECT_EQ(readFile("out.q0"), bytesOf(c.q0)) << c.what;
    EXPECT_EQ(readFile("out.ipr"), sizeLine(c.png.width, c.png.height)) << c.what;
  }
}

TEST(PngBridgeTest, LayingOverWhiteRounds) {
  std::vector<std::uint8_t> pixels = bytesFrom({0, 1, 254, 1, 100, 0, 255, 128, 9, 9, 9, 255});
  // Three RGBA pixels become three RGB ones at the front of the same vector. Only those nine bytes
  // are compared, so the test sets no rule for what follows them.
  layOverWhite(pixels);
  // 255 - a + c x a / 255, rounded: a = 1 gives 254 + 0, 254 + 0.004, 254 + 0.996;
  // a = 128 gives 127 + 50.2, 127 + 0, 127 + 128; a = 255 keeps the colour.
  EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 9),
            bytesFrom({254, 254, 255, 177, 127, 255, 9, 9, 9}));
}

}  // namespace
}  // namespace kuv
