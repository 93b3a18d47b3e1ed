// The identity cube and the look run over it, against the plain whole-image reference.
#include "lut/look_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/run_driver.h"
#include "reference_pipeline.h"
#include "test_support.h"

namespace kuv {
namespace {

TEST(LookTableTest, LevelsAreRoundedEvenStepsFromZeroTo255) {
  struct Case {
    int edge;
    std::vector<int> levels;  // of index 0, 1, ...
  };
  const Case cases[] = {
      {2, {0, 255}},
      {3, {0, 128, 255}},  // 127.5 rounds up
      {4, {0, 85, 170, 255}},
      {33, {0, 8, 16, 24, 32, 40}},  // 7.97, 15.94, 23.9, 31.9, 39.8
  };
  for (const Case& c : cases) {
    for (std::size_t index = 0; index < c.levels.size(); ++index) {
      EXPECT_EQ(cubeLevel(static_cast<int>(index), c.edge), c.levels[index])
          << c.edge << " " << index;
    }
    EXPECT_EQ(cubeLevel(c.edge - 1, c.edge), 255) << c.edge;
  }
  for (int index = 0; index < 256; ++index) {
    EXPECT_EQ(cubeLevel(index, 256), index);
  }
}

TEST(LookTableTest, SliceRunsRedFastestThenGreen) {
  const std::vector<std::uint8_t> slice = identitySlice(cubeLevels(3), 255);
  const std::vector<std::uint8_t> expected = {
      0, 0,   255, 128, 0,   255, 255, 0,   255,  // green 0
      0, 128, 255, 128, 128, 255, 255, 128, 255,  // green 1
      0, 255, 255, 128, 255, 255, 255, 255, 255,  // green 2
  };
  EXPECT_EQ(slice, expected);
}

// The plan of kuv's own words, support files found beside the test.
LinePlan planOf(std::vector<std::string> words) {
  CapturedConsole console;
  words.push_back("table.cube");
  return loadLinePlan(readLookWords(words, console.file()), console.file());
}

TEST(LookTableTest, EverySliceIsWhatTheReferenceMakesOfItsColours) {
  ScratchFolder folder;
  for (const char* name : {"warm.tbl", "pastel.tbl", "sepia.mtx", "vivid.mtx"}) {
    writeFile(name, sampleData(name));
  }
  const std::vector<std::vector<std::string>> looks = {
      {},
      {"-as1.2", "-br20", "-gb0.8", "-qg6"},
      {"-twarm", "-upastel"},
      {"-ah1.3", "-bh40", "-gs1.5", "-ch30"},
      {"-msepia", "-nvivid", "-bh200"},
  };
  for (const std::vector<std::string>& words : looks) {
    const LinePlan plan = planOf(words);
    for (const std::vector<std::uint8_t>& levels :
         {std::vector<std::uint8_t>{7}, cubeLevels(2), cubeLevels(17), cubeLevels(64)}) {
      const auto side = static_cast<std::int16_t>(levels.size());
      std::size_t blue = 0;
      tabulateLook(plan, levels, [&](std::span<const std::uint8_t> rgb) {
        const std::vector<std::uint8_t> expected =
            referenceFilter(identitySlice(levels, levels[blue]), {side, side}, plan);
        ASSERT_TRUE(std::equal(rgb.begin(), rgb.end(), expected.begin(), expected.end()))
            << "levels " << side << " blue " << blue << " look " << words.size();
        ++blue;
      });
      EXPECT_EQ(blue, levels.size());
    }
  }
}

}  // namespace
}  // namespace kuv
