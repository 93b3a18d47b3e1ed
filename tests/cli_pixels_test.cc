// The kuv binary end to end on small images: corrections, matrices and mask operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"
#include "test_support.h"

namespace kuv {
namespace {

using Pixels = std::vector<std::vector<int>>;  // one {R, G, B} a pixel

// Three bytes a pixel with no padding. Values must lie in 0..255, since the cast keeps only the
// low byte, and a pixel without exactly three channels would shift all that follow.
std::string bytesOf(const Pixels& pixels) {
  std::string bytes;
  for (const std::vector<int>& pixel : pixels) {
    for (int channel : pixel) {
      bytes.push_back(static_cast<char>(channel));
    }
  }
  return bytes;
}

std::string greyBytes(const std::vector<int>& levels) {
  std::string bytes;
  for (int level : levels) {
    bytes.append(3, static_cast<char>(level));
  }
  return bytes;
}

// Runs kuv with `options` on a one-line image and returns the output bytes.
std::string filterLine(const std::vector<std::string>& options, const std::string& pixels,
                       const std::string& before = "") {
  // The width follows from the byte count: nine grey levels make 27 bytes and a line of 9 pixels.
  const int width = static_cast<int>(pixels.size() / 3);
  writeImage("in", width, 1, pixels);
  std::vector<std::string> words = options;
  words.push_back("in");
  words.push_back("out");
  CliResult result = runKuvCommand(words);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  // The whole console text is compared, so `before` must hold every report line expected ahead of
  // the normal run text.
  EXPECT_EQ(result.output, runConsole("in.q0", "out.q0", 1, before));
  return readFile("out.q0");
}

TEST(CliCorrectionTest, ChannelCorrections) {
  ScratchFolder folder;
  struct Case {
    std::vector<std::string> options;
    std::vector<int> in;
    std::vector<int> out;
  };
  // The cases fix rounding and order. Halves round up: 3 x 0.5 = 1.5 gives 2. Scaling comes before
  // the offset: 14 x 1.5 - 20 = 1, where the other order would end at 0. Results are clamped: 13
  // gives -0.5, so 0. With -q4 the steps are 64 wide and come out as 0, 85, 170 and 255; scaling
  // precedes them too, so 40 doubles to 80 and lands on 85, not 0.
  const Case cases[] = {
      {{"-g2.2"}, {0, 1, 2, 10, 64, 128, 200, 254, 255}, {0, 21, 28, 59, 136, 186, 228, 255, 255}},
      {{"-a0.5"}, {1, 3, 5, 255}, {1, 2, 3, 128}},
      {{"-a1.5", "-b-20"}, {13, 14, 15, 100, 183}, {0, 1, 3, 130, 255}},
      {{"-q4"}, {0, 63, 64, 128, 192, 255}, {0, 0, 85, 170, 255, 255}},
      {{"-a2", "-q4"}, {40}, {85}},
      {{"-a-1", "-b255"}, {0, 1, 254, 255}, {255, 254, 1, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(filterLine(c.options, greyBytes(c.in)), greyBytes(c.out)) << c.options[0];
  }
  // A channel selector leaves the other channels alone.
  EXPECT_EQ(filterLine({"-ag0.5"}, bytesOf({{100, 100, 100}})), bytesOf({{100, 50, 100}}));
}

// A factor of 1 changes nothing itself, so the differences are the loss of the trip to HSV and
// back: pure green returns with R at 6, cyan with B at 250. The exact losses are part of the
// expected output.
TEST(CliCorrectionTest, HsvRoundTripWhenAskedFor) {
  ScratchFolder folder;
  const Pixels in = {{255, 0, 0},   {0, 255, 0},  {0, 255, 255},  {255, 0, 255},
                     {128, 64, 32}, {10, 20, 30}, {100, 100, 100}};
  const Pixels out = {{255, 0, 0},   {6, 255, 0},  {0, 255, 250},  {244, 0, 255},
                      {128, 63, 32}, {10, 20, 30}, {100, 100, 100}};
  EXPECT_EQ(filterLine({"-as1"}, bytesOf(in)), bytesOf(out));
  // Without an HSV option the same pixels pass untouched.
  EXPECT_EQ(filterLine({"-a1"}, bytesOf(in)), bytesOf(in));
}

TEST(CliCorrectionTest, TablesUnderTheCorrections) {
  ScratchFolder folder;
  std::string flat = "KUV_TABLE\r\n";
  // The table holds 256 entries for each channel in turn: R becomes 100 throughout, G and B stay
  // as they are. The table acts before -a2, so R goes 7, 100, 200; the other order would end at
  // 100.
  for (int i = 0; i < 768; ++i) {
    flat += i < 256 ? "100 " : std::to_string(i % 256) + " ";
  }
  writeFile("flat.tbl", flat);
  EXPECT_EQ(filterLine({"-tflat", "-a2"}, bytesOf({{7, 20, 30}}),
                       "using RGB transform table : flat.tbl\r\n"),
            bytesOf({{200, 40, 60}}));
  // An HSV table turns the round trip on by itself; this one lifts V to 100.
  std::string lift = "KUV_TABLE\r\n";
  // H and S keep their values and V is always 100. Black has no saturation and turns grey; green
  // keeps the small hue error of the round trip, scaled down to R = 2.
  for (int i = 0; i < 768; ++i) {
    lift += i < 512 ? std::to_string(i % 256) + " " : "100 ";
  }
  writeFile("lift.tbl", lift);
  EXPECT_EQ(filterLine({"-ulift"}, bytesOf({{0, 0, 0}, {0, 255, 0}}),
                       "using HSV transform table : lift.tbl\r\n"),
            bytesOf({{100, 100, 100}, {2, 100, 0}}));
}

TEST(CliMatrixTest, RgbMatricesWithTheirReports) {
  ScratchFolder folder;
  writeFile("luma.mtx",
            "KUV_MATRIX\r\n0.299 0.587 0.114\r\n0.299 0.587 0.114\r\n0.299 0.587 0.114\r\n");
  writeFile("third.mtx", "KUV_MATRIX\r\n.3333 .3333 .3333 .3333 .3333 .3333 .3333 .3333 .3333\r\n");
  // The figures fit weights rounded to 128ths (38, 75, 15) and a sum that is cut, not rounded:
  // pure red gives 255 x 38 / 128 = 75.7, so 75. The last pixel gives 18050 / 128 = 141.
  EXPECT_EQ(
      filterLine({"-mluma"},
                 bytesOf({{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {100, 150, 200}}),
                 "using RGB transform matrix: luma.mtx\r\n"),
      greyBytes({255, 75, 149, 29, 141}));
  // Rounding lifts each row to 129/128; white must stay white all the same.
  EXPECT_EQ(filterLine({"-mthird"}, greyBytes({255, 254, 253}) + bytesOf({{255, 255, 0}}),
                       "using RGB transform matrix: third.mtx\r\n"),
            greyBytes({255, 255, 254, 171}));
}

// The options stand in the reverse order of the reports, so the output can't simply follow the
// command line. Each overflow warning comes directly after the line of its own file. Only the
// console is checked here, not the pixel.
TEST(CliMatrixTest, ReportsComeInAFixedOrder) {
  ScratchFolder folder;
  writeFile("big.mtx", "KUV_MATRIX\r\n100 30 0 0 1 0 0 0 1\r\n");
  writeFile("id.mtx", "KUV_MATRIX\r\n1 0 0 0 1 0 0 0 1\r\n");
  writeFile("edge.opr", "KUV_OPERATOR\r\n0 0 0 0 128.5 0 0 0 0 0\r\n");
  std::string table = "KUV_TABLE\r\n";
  for (int i = 0; i < 768; ++i) {
    table += std::to_string(i % 256) + " ";
  }
  writeFile("id.tbl", table);
  writeImage("in", 1, 1, "abc");
  CliResult result = runKuvCommand({"-uid", "-tid", "-oedge", "-nid", "-mbig", "in", "out"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, runConsole("in.q0", "out.q0", 1,
                                      "using RGB transform matrix: big.mtx\r\n"
                                      " warning: maybe overflow: big.mtx\r\n"
                                      "using HSV transform matrix: id.mtx\r\n"
                                      "using mask operator: edge.opr\r\n"
                                      " warning: maybe overflow: edge.opr\r\n"
                                      "using RGB transform table : id.tbl\r\n"
                                      "using HSV transform table : id.tbl\r\n"));
}

// Runs kuv on a grey image given as rows of levels; returns the output levels.
std::vector<std::vector<int>> filterGrey(const std::vector<std::string>& options,
                                         const std::vector<std::vector<int>>& rows) {
  std::string pixels;
  for (const std::vector<int>& row : rows) {
    pixels += greyBytes(row);
  }
  // The first row sets the width, so `rows` must not be empty and all rows must be equally long.
  const int width = static_cast<int>(rows[0].size());
  writeImage("in", width, static_cast<int>(rows.size()), pixels);
  std::vector<std::string> words = options;
  words.push_back("in");
  words.push_back("out");
  CliResult result = runKuvCommand(words);
  // Unlike filterLine, this leaves the console text unchecked, so operator files need no expected
  // reports.
  EXPECT_EQ(result.exitCode, 0) << result.output;
  std::string out = readFile("out.q0");
  std::vector<std::vector<int>> levels(rows.size(), std::vector<int>(rows[0].size()));
  // Pixel i belongs to row i / width and column i % width: with width 6, pixel 8 is row 1, column
  // 2. Levels that a short output doesn't reach stay 0, and surplus output is ignored.
  for (std::size_t i = 0; i * 3 < out.size() && i / rows[0].size() < rows.size(); ++i) {
    EXPECT_EQ(out[i * 3], out[i * 3 + 1]);
    EXPECT_EQ(out[i * 3], out[i * 3 + 2]);
    // Plain char may be signed, which would turn 255 into -1.
    levels[i / rows[0].size()][i % rows[0].size()] = static_cast<unsigned char>(out[i * 3]);
  }
  return levels;
}

using Grey = std::vector<std::vector<int>>;
// The spot sits one pixel from the top and left edges, so its 3 x 3 surroundings reach the border.
// Width and height differ, so mixing them up would show.
const Grey kSpot = {{0, 0, 0, 0, 0, 0},
                    {0, 255, 0, 0, 0, 0},
                    {0, 0, 0, 0, 0, 0},
                    {0, 0, 0, 0, 0, 0},
                    {0, 0, 0, 0, 0, 0}};

// The -f figures fit a mean of the pixel with its left, upper and upper left neighbours, these
// already filtered, cut to a whole number: 255 / 4 = 63, then 63 / 4 = 15 beside it, and (15 + 15
// + 63) / 4 = 23 diagonally below. That is why the spot trails down and right only. The -z ranks
// count from the brightest of nine, so a single bright pixel survives only at rank 1.
TEST(CliMaskTest, SmoothingAndRanksOnASpot) {
  ScratchFolder folder;
  EXPECT_EQ(filterGrey({"-f"}, kSpot), (Grey{{0, 0, 0, 0, 0, 0},
                                             {0, 63, 15, 3, 0, 0},
                                             {0, 15, 23, 10, 3, 0},
                                             {0, 3, 10, 10, 5, 2},
                                             {0, 0, 3, 5, 5, 3}}));
  const Grey black(5, std::vector<int>(6, 0));
  EXPECT_EQ(filterGrey({"-z5"}, kSpot), black);
  EXPECT_EQ(filterGrey({"-z9"}, kSpot), black);
  EXPECT_EQ(filterGrey({"-z1"}, kSpot), (Grey{{255, 255, 255, 0, 0, 0},
                                              {255, 255, 255, 0, 0, 0},
                                              {255, 255, 255, 0, 0, 0},
                                              {0, 0, 0, 0, 0, 0},
                                              {0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(filterGrey({"-w"}, kSpot), kSpot);
}

TEST(CliMaskTest, WeightedOperators) {
  ScratchFolder folder;
  writeFile("mean.opr",
            "KUV_OPERATOR\r\n.111111 .111111 .111111 .111111 .111111 .111111 "
            ".111111 .111111 .111111\r\n");
  writeFile("lap.opr", "KUV_OPERATOR\r\n0 -1 0 -1 4 -1 0 -1 0 0\r\n");
  writeFile("centre.opr", "KUV_OPERATOR\r\n0 0 0 0 200 0 0 0 0\r\n");
  // In 128ths each weight becomes 14, nine of them 126, and 255 x 126 / 128 gives 251. Every pixel
  // of this 2 x 2 image has neighbours outside it; taking those as black would give far darker
  // results.
  EXPECT_EQ(filterGrey({"-omean"}, Grey(2, std::vector<int>(2, 255))),
            Grey(2, std::vector<int>(2, 251)));
  const Grey above = {{0, 255, 0}, {0, 0, 0}, {0, 0, 0}};
  // The pixel above counts -1 times, so the sum is -255: clamped to 0 by default, turned into its
  // magnitude 255 with -w.
  EXPECT_EQ(filterGrey({"-olap"}, above)[1][1], 0);
  EXPECT_EQ(filterGrey({"-olap", "-w"}, above)[1][1], 255);
  // 200 x 200 would wrap in 16 bits; the sum saturates instead.
  EXPECT_EQ(filterGrey({"-ocentre"}, Grey(1, std::vector<int>(2, 200))),
            Grey(1, std::vector<int>(2, 255)));
}

}  // namespace
}  // namespace kuv
