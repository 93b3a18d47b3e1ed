// kuv.exe on what only Windows has: "\" and drive names, ";" lists, "/" options, names in
// code page 932, names that differ only in case, and the console's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"
#include "test_support.h"

namespace kuv {
namespace {

const std::string kPixels = "abcdefghijkl";  // 2 x 2
const std::string kTable = [] {
  std::string table = "KUV_TABLE\r\n";
  for (int entry = 0; entry < 768; ++entry) {
    table += std::to_string(entry % 256) + " ";
  }
  return table + "\r\n";
}();

TEST(CliWindowsTest, BackslashesAndDriveNames) {
  ScratchFolder folder;
  ASSERT_TRUE(makeFolder("sub"));
  writeImage("sub\\pic", 2, 2, kPixels);
  const std::string drive = folder.path().substr(0, 2);  // "C:", the current folder's drive
  struct Case {
    std::vector<std::string> words;
    std::string in, out;
  };
  const Case cases[] = {
      {{"sub\\pic", "sub\\out"}, "sub\\pic.q0", "sub\\out.q0"},
      {{"sub/pic", "sub\\a.b\\..\\out2"}, "sub/pic.q0", "sub\\a.b\\..\\out2.q0"},
      {{folder.path() + "\\sub\\pic", "out3"}, folder.path() + "\\sub\\pic.q0", "out3.q0"},
      {{drive + "sub\\pic", drive + "out4"}, drive + "sub\\pic.q0", drive + "out4.q0"},
  };
  for (const Case& c : cases) {
    CliResult result = runKuvCommand(c.words);
    EXPECT_EQ(result.exitCode, 0) << c.in;
    EXPECT_EQ(result.output, runConsole(c.in, c.out, 2));
    EXPECT_EQ(readFile(c.out), kPixels) << c.out;
  }
  EXPECT_EQ(readFile("sub\\out.ipr"), "2 2\r\n");
  EXPECT_EQ(readFile("out4.ipr"), "2 2\r\n");
}

TEST(CliWindowsTest, KuvpathEntriesSeparatedBySemicolons) {
  ScratchFolder folder;
  ASSERT_TRUE(makeFolder("lib"));
  ASSERT_TRUE(makeFolder("more"));
  writeFile("lib\\warm.tbl", kTable);
  writeFile("more\\KUV.PRC", "SOFT -z5\r\n");
  writeImage("pic", 2, 2, kPixels);
  struct Case {
    std::string kuvPath;
    std::vector<std::string> words;
    std::string before;
  };
  const Case cases[] = {
      {"nowhere;lib", {"-twarm"}, "using RGB transform table : lib\\warm.tbl\r\n"},
      {";nowhere;lib\\;", {"-twarm"}, "using RGB transform table : lib\\warm.tbl\r\n"},
      {"lib/;more",
       {"-twarm", "-pSOFT"},
       "SOFT: -z5\r\nusing RGB transform table : lib/warm.tbl\r\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.words;
    words.insert(words.end(), {"pic", "out"});
    CliResult result = runKuvCommand(words, {"KUVPATH=" + c.kuvPath, "PATH=nowhere"});
    EXPECT_EQ(result.exitCode, 0) << c.kuvPath;
    EXPECT_TRUE(result.output.find(c.before) != std::string::npos) << c.kuvPath << result.output;
  }
  // Lower case as Windows looks variables up: the same variable.
  CliResult lower = runKuvCommand({"-twarm", "pic", "out"}, {"kuvpath=lib", "PATH=nowhere"});
  EXPECT_EQ(lower.exitCode, 0) << lower.output;
}

TEST(CliWindowsTest, SlashStartsAnOption) {
  ScratchFolder folder;
  writeImage("pic", 2, 2, kPixels);
  writeFile("KUV.PRC", "SOFT -z5\r\n");
  CliResult english = runKuvCommand({"/e"});
  EXPECT_EQ(english.exitCode, 1);
  EXPECT_EQ(english.output.substr(kBanner.size(), 6), "usage:");
  EXPECT_NE(english.output.find("(KUV -e for THIS help)"), std::string::npos);
  CliResult procedure = runKuvCommand({"/pSOFT", "pic", "/f", "out"});
  EXPECT_EQ(procedure.exitCode, 0);
  EXPECT_EQ(procedure.output, runConsole("pic.q0", "out.q0", 2, "SOFT: -z5\r\n"));
  CliResult unknown = runKuvCommand({"/y", "pic", "out"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_EQ(unknown.output.substr(0, kBanner.size() + 9), kBanner + "\a error: ");
}

TEST(CliWindowsTest, NamesThatDifferOnlyInCaseAreOneFile) {
  ScratchFolder folder;
  writeImage("pic", 2, 2, kPixels);
  ASSERT_TRUE(makeHardLink("pic.q0", "hard.q0"));
  struct Case {
    std::vector<std::string> words;
    std::string refused;
  };
  const Case cases[] = {
      {{"pic", "PIC.Q0"}, "pic.q0"},   {{"pic", "Pic"}, "pic.q0"},
      {{"pic", "HARD"}, "pic.q0"},     {{"pic", ".\\PIC"}, "pic.q0"},
      {{"pic", "PIC.IPR"}, "pic.ipr"}, {{"PIC", "pic.fal"}, "PIC.fal"},
  };
  for (const Case& c : cases) {
    CliResult result = runKuvCommand(c.words);
    EXPECT_EQ(result.exitCode, 2) << c.words[1];
    EXPECT_EQ(result.output, kBanner + "\a error: Can't overwrite " + c.refused + "\r\n");
  }
  EXPECT_EQ(readFile("pic.q0"), kPixels);
  EXPECT_EQ(readFile("pic.ipr"), "2 2\r\n");
  EXPECT_FALSE(fileExists("pic.fal"));
}

TEST(CliWindowsTest, LongNamesAndTheirDosNames) {
  ScratchFolder folder;
  writeImage("a_long_picture_name", 2, 2, kPixels);
  writeFile("PASTEL_S.TBL", kTable);
  CliResult result = runKuvCommand({"-tpastel_soft", "a_long_picture_name", "out"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, runConsole("a_long_picture_name.q0", "out.q0", 2,
                                      "using RGB transform table : pastel_s.tbl\r\n"));
}

// 0x95 0x5C is one character in code page 932: its second byte is no "\".
TEST(CliWindowsTest, ShiftJisNamesWhoseSecondByteIsABackslash) {
  if (ansiCodePage() != 932) {
    GTEST_SKIP() << "needs code page 932 (tools/windows-tests.sh gives it)";
  }
  ScratchFolder folder;
  const std::string name = "\x95\x5C";
  ASSERT_TRUE(makeFolder("lib" + name));
  writeFile("lib" + name + "\\warm.tbl", kTable);
  writeImage(name, 2, 2, kPixels);
  CliResult result =
      runKuvCommand({"-twarm", name, name + "x"}, {"KUVPATH=lib" + name, "PATH=nowhere"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output, runConsole(name + ".q0", name + "x.q0", 2,
                                      "using RGB transform table : lib" + name + "\\warm.tbl\r\n"));
  EXPECT_EQ(readFile(name + "x.q0"), kPixels);
  EXPECT_EQ(readFile(name + "x.ipr"), "2 2\r\n");
}

TEST(CliWindowsTest, StandardOutputIsExactlyCrLf) {
  ScratchFolder folder;
  writeImage("pic", 2, 2, kPixels);
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"pic", "out"}, {"-e"}, {}, {"none", "out"}}) {
    std::string output = runKuvCommand(words).output;
    ASSERT_FALSE(output.empty());
    // The progress line alone ends in a bare CR, before the CR LF that closes it.
    for (std::size_t at; (at = output.find(" line(s) left\r")) != std::string::npos;) {
      output.erase(at, 14);
    }
    EXPECT_EQ(output.find("\r\r"), std::string::npos) << output;
    for (std::size_t at = output.find('\n'); at != std::string::npos;
         at = output.find('\n', at + 1)) {
      EXPECT_TRUE(at > 0 && output[at - 1] == '\r') << "a bare LF at " << at;
    }
  }
}

}  // namespace
}  // namespace kuv
