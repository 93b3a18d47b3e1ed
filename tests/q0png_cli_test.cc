// The q0png binary as a user runs it: both directions, and how a failing run ends.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cli_support.h"
#include "q0png/test_png.h"
#include "run_end.h"
#include "test_support.h"

namespace kuv {
namespace {

CliResult runQ0pngCommand(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {Q0PNG_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return runCommand(command);
}

TEST(Q0pngCliTest, ConvertsBothWays) {
  ScratchFolder folder;
  const std::string pixels = bytesOf(patternPixels(5, 3));
  writeImage("pic", 5, 3, pixels);
  CliResult toPng = runQ0pngCommand({"pic", "out"});
  EXPECT_EQ(toPng.exitCode, 0);
  EXPECT_EQ(toPng.output, "pic.q0 => out.png\r\n");
  EXPECT_EQ(toPng.errors, "");
  EXPECT_EQ(decodeToRgb(readFile("out.png")), pixels) << "as libpng itself reads it";

  CliResult back = runQ0pngCommand({"-r", "out", "back"});
  EXPECT_EQ(back.exitCode, 0);
  EXPECT_EQ(back.output, "out.png => back.q0\r\n");
  EXPECT_EQ(readFile("back.q0"), pixels);
  EXPECT_EQ(readFile("back.ipr"), "5 3\r\n");

  // A PNG of another kind, written by libpng: grey becomes R = G = B.
  writeFile("grey.png", encodeTestPng(pngOf(2, 1, PNG_COLOR_TYPE_GRAY, 8, {0x10, 0xF0})));
  CliResult grey = runQ0pngCommand({"grey.png", "-r", "grey"});
  EXPECT_EQ(grey.exitCode, 0);
  EXPECT_EQ(readFile("grey.q0"), "\x10\x10\x10\xF0\xF0\xF0");
  EXPECT_EQ(readFile("grey.ipr"), "2 1\r\n");
}

TEST(Q0pngCliTest, FailingRunsEndWithTheirCodeAndLeaveNoOutput) {
  struct Case {
    std::vector<std::string> words;
    int exitCode;
    std::string console;  // all of it, or its start when the usage screen follows
    bool usageFollows;
    const char* output;  // the name that must not be left behind
  };
  const Case cases[] = {
      {{"none", "x"}, 2, errorLine("Can't open none.q0"), false, "x.png"},
      {{"-r", "cut", "x"}, 2, "cut.png => x.q0\r\n" + errorLine("Invalid cut.png"), false, "x.q0"},
      {{"pic", "missing/x"},
       2,
       "pic.q0 => missing/x.png\r\n" + errorLine("Can't write missing/x.png"),
       false,
       "missing/x.png"},
      {{"pic", "-x", "x"}, 1, errorLine("Unknown option -x") + "usage:\r\n", true, "x.png"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    writeImage("pic", 2, 1, "abcdef");
    writeFile("cut.png", truncatedPng());
    CliResult result = runQ0pngCommand(c.words);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.console;
    EXPECT_EQ(c.usageFollows ? result.output.substr(0, c.console.size()) : result.output,
              c.console);
    EXPECT_EQ(result.errors, "") << c.console;
    EXPECT_FALSE(fileExists(c.output)) << c.output;
    EXPECT_FALSE(fileExists("x.ipr")) << c.console;
  }
}

// An output named like the input found or one of its headers, in another spelling of its
// folder or in another case, would be read in its place by later runs.
TEST(Q0pngCliTest, OutputNamedLikeAnInputFileIsRefused) {
  KUV_SKIP_ON_WINDOWS("the file system finds a name in any case itself, and it shows as typed");
  struct Case {
    std::vector<std::string> words;
    const char* refused;
  };
  const Case cases[] = {
      {{"photo", "./PHOTO.ipr"}, "PHOTO.IPR"},
      {{"photo", "LOOKS/../photo.IPR"}, "PHOTO.IPR"},
      {{"PHOTO.Q0", "photo.q0"}, "PHOTO.Q0"},
      {{"-r", "PHOTO.PNG", "./photo.png"}, "PHOTO.PNG"},
      // Judged where a link leads: the header PHOTO.Q0 lacks, the PNG read.
      {{"photo", "twin"}, "PHOTO.fal"},
      {{"-r", "PHOTO.PNG", "pngtwin"}, "PHOTO.PNG"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    writeFile("PHOTO.Q0", "abc");
    writeFile("PHOTO.IPR", "1 1\r\n");
    writeFile("PHOTO.PNG", encodeTestPng(pngOf(1, 1, PNG_COLOR_TYPE_GRAY, 8, {0x10})));
    makeFolder("LOOKS");
    ASSERT_TRUE(makeSymlink("photo.fal", "twin.png"));
    ASSERT_TRUE(makeSymlink("photo.png", "pngtwin.q0"));
    const std::set<std::string> before = entriesBelowHere();
    CliResult result = runQ0pngCommand(c.words);
    EXPECT_EQ(result.exitCode, 2) << c.words.back();
    EXPECT_EQ(result.output, errorLine(std::string("Can't overwrite ") + c.refused))
        << c.words.back();
    EXPECT_EQ(entriesBelowHere(), before) << c.words.back();
  }
}

}  // namespace
}  // namespace kuv
