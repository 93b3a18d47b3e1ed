// The kuv-lut command line: kuv's words and messages, its own options, refusals, files kept.
#include "lut/lut_run.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "driver/help_screens.h"
#include "driver/run_driver.h"
#include "run_end.h"
#include "test_support.h"
#include "version.h"

namespace kuv {
namespace {

const std::string kBanner = "KUV lookup table export, version " + std::string(kVersion) + "\r\n";

class LutRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"KUV.PRC", "KUV.GTH", "warm.tbl", "sepia.mtx", "laplace.opr"}) {
      writeFile(name, sampleData(name));
    }
  }
  // Runs kuv-lut, returning its console; the exit code goes to `code`.
  std::string consoleOf(const std::vector<std::string>& words, int& code) {
    CapturedConsole console;
    code = runLut(words, console.file());
    return console.text();
  }
  ScratchFolder folder_;
  EnvironmentOverride path_{"PATH", std::nullopt};
  EnvironmentOverride kuvPath_{"KUVPATH", std::nullopt};
};

TEST_F(LutRunTest, RefusalsEndWithKuvsCodesAndWriteNothing) {
  const std::string usage = lutUsageText();
  struct Case {
    std::vector<std::string> words;
    int code;
    std::string message;  // after the banner
  };
  const Case cases[] = {
      {{"-z5", "t.png"},
       1,
       errorLine("Can't make a lookup table with -z (reads the pixels around each pixel)")},
      {{"-pEDGES", "t.cube"},
       1,
       "EDGES: -olaplace -w\r\n" +
           errorLine("Can't make a lookup table with -o -w (reads the pixels around each pixel)")},
      {{"-f", "-w", "t.png"},
       1,
       errorLine("Can't make a lookup table with -f -w (reads the pixels around each pixel)")},
      {{"-z5", "-olaplace", "t.png"}, 1, errorLine("Can't use -o and -z at once")},
      {{"t.txt"}, 1, errorLine("Not a .png or .cube name: t.txt")},
      {{"t"}, 1, errorLine("Not a .png or .cube name: t.q0")},
      {{"--size", "17", "t.png"}, 1, errorLine("--size is for a .cube table: t.png")},
      {{"--level", "8", "t.cube"}, 1, errorLine("--level is for a .png table: t.cube")},
      {{"--level", "17", "t.png"}, 1, errorLine("--level must be 2..16: 17") + usage},
      {{"--level", "1", "t.png"}, 1, errorLine("--level must be 2..16: 1") + usage},
      {{"--size", "257", "t.cube"}, 1, errorLine("--size must be 2..256: 257") + usage},
      {{"--size", "+9", "t.cube"}, 1, errorLine("--size must be 2..256: +9") + usage},
      {{"--size", "9x", "t.cube"}, 1, errorLine("--size must be 2..256: 9x") + usage},
      {{"t.cube", "--size"}, 1, errorLine("--size needs a number, 2..256") + usage},
      {{}, 1, usage},
      {{"-as2"}, 1, errorLine("No filename(s)") + usage},
      {{"a.png", "b.png"}, 1, errorLine("Too many filenames") + usage},
      {{"-tmissing", "t.png"}, 2, errorLine("Can't open missing.tbl")},
  };
  for (const Case& c : cases) {
    int code = 0;
    const std::string console = consoleOf(c.words, code);
    EXPECT_EQ(code, c.code) << c.message;
    EXPECT_EQ(console, kBanner + c.message) << c.message;
    EXPECT_FALSE(fileExists("t.png") || fileExists("t.cube")) << c.message;
  }
}

TEST_F(LutRunTest, SetUpMessagesAreKuvsOwn) {
  const std::vector<std::vector<std::string>> looks = {
      {"-pWARM", "-msepia"}, {"-tcool", "-as1.5E1"}, {"-ah", "-q1"}, {"-e"}, {"-p"}, {"-pNONE"}};
  writeImage("in", 2, 1, std::string(6, '\x40'));
  for (const std::vector<std::string>& look : looks) {
    std::vector<std::string> kuvWords = look;
    kuvWords.insert(kuvWords.end(), {"in", "out"});
    CapturedConsole kuvConsole;
    const int kuvCode = runKuv(kuvWords, kuvConsole.file(), HelpEncoding::kShiftJis);
    std::string kuvText = kuvConsole.text();
    kuvText.erase(0, kuvText.find("\r\n") + 2);  // the banner
    kuvText.erase(std::min(kuvText.find("in.q0 => out.q0"), kuvText.size()));
    kuvText.erase(std::min(kuvText.find(englishHelpText()), kuvText.size()));
    kuvText.erase(std::min(kuvText.find(usageText(HelpEncoding::kShiftJis)), kuvText.size()));

    std::vector<std::string> lutWords = look;
    lutWords.emplace_back("t.cube");
    int code = 0;
    std::string text = consoleOf(lutWords, code);
    text.erase(0, kBanner.size());
    text.erase(std::min(text.find("LUT_3D_SIZE 33 => "), text.size()));
    text.erase(std::min(text.find(englishHelpText()), text.size()));
    text.erase(std::min(text.find(lutUsageText()), text.size()));
    EXPECT_EQ(text, kuvText) << look[0];
    EXPECT_EQ(code, kuvCode) << look[0];
  }
}

TEST_F(LutRunTest, WritesTheTableAndSaysSo) {
  int code = 0;
  EXPECT_EQ(consoleOf({"-pWARM", "--size", "3", "warm.cube"}, code),
            kBanner + "WARM: -twarm -as1.1\r\nusing RGB transform table : warm.tbl\r\n" +
                "LUT_3D_SIZE 3 => warm.cube\r\ndone ...\r\n");
  EXPECT_EQ(code, 0);
  const std::string table = readFile("warm.cube");
  EXPECT_EQ(table.substr(0, table.find('\n', table.find('\n') + 1) + 1),
            "TITLE \"kuv -pWARM\"\nLUT_3D_SIZE 3\n");
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 2 + 27);
  EXPECT_EQ(consoleOf({"--level", "2", "-as0.5", "half.png"}, code),
            kBanner + "Hald level 2 => half.png\r\ndone ...\r\n");
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(readFile("half.png").starts_with("\x89PNG"));
}

TEST_F(LutRunTest, AFailedRunKeepsTheOldTable) {
  writeFile("old.cube", "old");
  int code = 0;
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"-z5", "old.cube"}, {"-tmissing", "old.cube"}}) {
    consoleOf(words, code);
    EXPECT_NE(code, 0) << words[0];
    EXPECT_EQ(readFile("old.cube"), "old") << words[0];
  }
  ASSERT_TRUE(makeFolder("folder.png"));
  EXPECT_EQ(consoleOf({"folder.png"}, code),
            kBanner + "Hald level 16 => folder.png\r\n" + errorLine("Can't write folder.png"));
  EXPECT_EQ(code, 2);
  EXPECT_EQ(entriesBelowHere().count("folder.png"), 1U);
}

TEST_F(LutRunTest, AFullDiskKeepsTheOldTable) {
  struct Case {
    std::vector<std::string> words;
    std::string name;
    std::string announced;
  };
  const Case cases[] = {
      {{"-as1.2", "old.cube"}, "old.cube", "LUT_3D_SIZE 33 => old.cube\r\n"},
      {{"--level", "8", "-as1.2", "old.png"}, "old.png", "Hald level 8 => old.png\r\n"},
  };
  for (const Case& c : cases) {
    writeFile(c.name, "old");
    const std::set<std::string> before = entriesBelowHere();
    int code = 0;
    std::string console;
    {
      const FileSizeLimit limit(20000);  // a part of either table
      if (!limit.held()) {
        GTEST_SKIP() << "the host can't limit the size of a file";
      }
      console = consoleOf(c.words, code);
    }
    EXPECT_EQ(code, 2) << c.name;
    EXPECT_EQ(console, kBanner + c.announced + errorLine("Can't write " + c.name));
    EXPECT_EQ(readFile(c.name), "old");
    EXPECT_EQ(entriesBelowHere(), before) << c.name;
  }
}

TEST_F(LutRunTest, HelpAndVersionAnswerAtOnceWithExitZero) {
  int code = 1;
  EXPECT_EQ(consoleOf({"-z5", "--help", "x"}, code), lutUsageText());
  EXPECT_EQ(code, 0);
  EXPECT_EQ(consoleOf({"--version", "--level", "99"}, code),
            "kuv-lut " + std::string(kVersion) + "\r\n");
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace kuv
