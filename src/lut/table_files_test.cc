// The two table files, byte for byte, on tables small enough to read.
#include "lut/table_files.h"

#include <gtest/gtest.h>

#include <string>

#include "q0png/png_bridge.h"
#include "test_support.h"

namespace kuv {
namespace {

TEST(TableFilesTest, CubeHasTitleSizeAndRedFastestEntries) {
  ScratchFolder folder;
  LinePlan plan;
  {
    OutputFile output("t.cube", Leftover::kNothing);
    writeCubeTable(plan, 2, "kuv -a\"1\"\t", output);
    ASSERT_TRUE(output.close() && output.commit());
  }
  EXPECT_EQ(readFile("t.cube"),
            "TITLE \"kuv -a?1??\"\n"
            "LUT_3D_SIZE 2\n"
            "0.000000 0.000000 0.000000\n"
            "1.000000 0.000000 0.000000\n"
            "0.000000 1.000000 0.000000\n"
            "1.000000 1.000000 0.000000\n"
            "0.000000 0.000000 1.000000\n"
            "1.000000 0.000000 1.000000\n"
            "0.000000 1.000000 1.000000\n"
            "1.000000 1.000000 1.000000\n");
}

TEST(TableFilesTest, HaldPictureHoldsTheCubeInRasterOrder) {
  ScratchFolder folder;
  LinePlan plan;
  {
    OutputFile output("t.png", Leftover::kNothing);
    writeHaldPicture(plan, 2, output);
    ASSERT_TRUE(output.close() && output.commit());
  }
  const DecodedPng png = decodePng("t.png", 64);
  ASSERT_EQ(png.width, 8U);
  ASSERT_EQ(png.height, 8U);
  // Level 2: four levels a channel (0, 85, 170, 255), red fastest, two rows a blue level.
  struct Case {
    std::size_t pixel;
    std::uint8_t r, g, b;
  };
  const Case cases[] = {{0, 0, 0, 0},    {1, 85, 0, 0},      {3, 255, 0, 0},
                        {4, 0, 85, 0},   {7, 255, 85, 0},    {15, 255, 255, 0},
                        {16, 0, 0, 85},  {21, 85, 85, 85},   {42, 170, 170, 170},
                        {48, 0, 0, 255}, {63, 255, 255, 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(png.rgb[c.pixel * 3], c.r) << c.pixel;
    EXPECT_EQ(png.rgb[c.pixel * 3 + 1], c.g) << c.pixel;
    EXPECT_EQ(png.rgb[c.pixel * 3 + 2], c.b) << c.pixel;
  }
}

}  // namespace
}  // namespace kuv
