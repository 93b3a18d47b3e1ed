// kuv.exe on what only Windows has: "\" and drive names, ";" lists, "/" options, names in
// code page 932, names that differ only in case, and the console's bytes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cli_support.h"
#include "host/child_process.h"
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

// Words in UTF-8 for runKuvUtf8: a character that the ANSI code page lacks, how the code
// page shows it ("?"), and the look-alike that a best fit would make of it; and a character
// that the code page holds, with its bytes there.
struct CodePageWords {
  std::string foreign, shown, lookAlike;
  std::string held, heldBytes;
};

CodePageWords wordsOfTheCodePage() {
  if (ansiCodePage() == 932) {
    return {
        "\xC3\xBC"
        "ber",
        "?ber", "uber", "\xE8\xA1\xA8", "\x95\x5C"};  // über, 表
  }
  return {"\xC5\x82od\xC5\xBA", "?od?", "lodz", "\xC3\xBC", "\xFC"};  // łodź, ü
}

// A word or variable that the code page can't hold names no file: never its look-alike.
TEST(CliWindowsTest, WordsOutsideTheCodePageNameNoFile) {
  ScratchFolder folder;
  const CodePageWords words = wordsOfTheCodePage();
  const std::string& shown = words.shown;
  const std::string lookAlikePixels = "zyxwvutsrqpo";
  writeImage("pic", 2, 2, kPixels);
  writeImage(words.lookAlike, 1, 4, lookAlikePixels);
  writeImage("longpict", 1, 4, lookAlikePixels);  // the 8 + 3 name of "longpicture..."
  writeFile(words.lookAlike + ".tbl", kTable);
  ASSERT_TRUE(makeFolder(words.lookAlike));
  writeFile(words.lookAlike + "\\warm.tbl", kTable);
  struct Case {
    std::vector<std::string> words;
    std::string environment, output;
  };
  const Case cases[] = {
      {{"pic", words.foreign},
       "",
       "pic.q0 => " + shown + ".q0\r\n\a error: Can't write " + shown + ".q0\r\n"},
      {{words.foreign, "out"}, "", "\a error: Can't open " + shown + ".q0\r\n"},
      {{"longpicture" + words.foreign, "out"},
       "",
       "\a error: Can't open longpicture" + shown + ".q0\r\n"},
      {{"-t" + words.foreign, "pic", "out"}, "", "\a error: Can't open " + shown + ".tbl\r\n"},
      {{"-twarm", "pic", "out"}, "KUVPATH=" + words.foreign, "\a error: Can't open warm.tbl\r\n"},
      {{"-twarm", "pic", "out"}, "PATH=" + words.foreign, "\a error: Can't open warm.tbl\r\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> environment{"PATH=nowhere"};
    if (!c.environment.empty()) {
      environment.push_back(c.environment);
    }
    CliResult result = runKuvUtf8(c.words, environment);
    EXPECT_EQ(result.exitCode, 2) << c.output;
    EXPECT_EQ(result.output, kBanner + c.output);
  }
  EXPECT_EQ(readFile(words.lookAlike + ".q0"), lookAlikePixels);
  EXPECT_EQ(readFile(words.lookAlike + ".ipr"), "1 4\r\n");
  EXPECT_FALSE(fileExists("out.q0"));
  // What the code page holds converts exactly, to its bytes there.
  writeImage(words.heldBytes, 2, 2, kPixels);
  CliResult held = runKuvUtf8({words.held, words.held + "x"});
  EXPECT_EQ(held.exitCode, 0) << held.output;
  EXPECT_EQ(held.output, runConsole(words.heldBytes + ".q0", words.heldBytes + "x.q0", 2));
  EXPECT_EQ(readFile(words.heldBytes + "x.q0"), kPixels);
}

// `start` followed by folders and a last entry (none longer than 200 characters, the
// folders made) to a name of `length` characters that ends in `ending`.
std::string nameOfLength(const std::string& start, std::size_t length, const std::string& ending) {
  std::string name = start;
  while (name.size() + ending.size() + 1 + 201 < length) {
    name += std::string(200, 'f');
    EXPECT_TRUE(makeFolder(name)) << name.size();
    name += "\\";
  }
  return name + std::string(length - name.size() - ending.size(), 'n') + ending;
}

// The host's limit of 4095, across the 260 characters where the old calls stopped: the
// input with its header, the output with its copy, a support file. Names relative and
// absolute.
TEST(CliWindowsTest, NamesOfEveryLengthUpToTheHostsLimit) {
  ScratchFolder folder;
  writeImage("pic", 2, 2, kPixels);
  for (const std::string& start : {std::string("r"), folder.path() + "\\a"}) {
    for (std::size_t length : {259U, 260U, 261U, 4000U}) {
      const std::string base = start + std::to_string(length) + "\\";
      ASSERT_TRUE(makeFolder(base));
      const std::string input = nameOfLength(base + "i", length, ".q0");
      const std::string output = nameOfLength(base + "o", length, ".q0");
      const std::string table = nameOfLength(base + "t", length, ".tbl");
      writeFile(input, kPixels);
      writeFile(input.substr(0, length - 3) + ".ipr", "2 2\r\n");
      writeFile(table, kTable);
      CliResult read = runKuvCommand({"-t" + table, input, "out"});
      EXPECT_EQ(read.exitCode, 0) << length;
      EXPECT_EQ(read.output,
                runConsole(input, "out.q0", 2, "using RGB transform table : " + table + "\r\n"))
          << length;
      CliResult written = runKuvCommand({"pic", output});
      EXPECT_EQ(written.exitCode, 0) << length;
      EXPECT_EQ(readFile(output), kPixels) << length;
      EXPECT_EQ(readFile(output.substr(0, length - 3) + ".ipr"), "2 2\r\n") << length;
    }
  }
}

// Names of more than the 260 characters where the narrow calls stop: a failed run cleans up
// after itself there too.
TEST(CliWindowsTest, AFailedRunWithALongNameLeavesNoFileOfItsOwn) {
  const std::string pixels = randomImage(2, 8, 3);
  const std::string sub(100, 'd');
  const std::string entry = sub + "\\" + std::string(200, 'o') + ".q0";
  for (const bool hadFile : {false, true}) {
    for (const bool absolute : {false, true}) {
      ScratchFolder folder;
      ASSERT_TRUE(makeFolder(sub));
      writeImage("short", 2, 8, pixels.substr(0, pixels.size() - 1));
      const std::string output = absolute ? folder.path() + "\\" + entry : entry;
      if (hadFile) {
        writeFile(entry, "old");
      }
      CliResult result = runKuvCommand({"short", output});
      EXPECT_EQ(result.exitCode, 2) << output;
      EXPECT_TRUE(result.output.ends_with("\a error: Abnormal end of short.q0\r\n"))
          << result.output;
      EXPECT_EQ(entriesBelowHere(), (std::set<std::string>{sub, entry, "short.ipr", "short.q0"}))
          << output;
      const std::string left = readFile(entry);
      if (hadFile) {
        EXPECT_EQ(left, "old");
      } else {
        EXPECT_TRUE(!left.empty() && pixels.starts_with(left)) << left.size();
      }
    }
  }
}

// Win32 drops trailing dots and blanks of a name and ignores its case, and "\\?\" names the
// same folder: each of these would make a missing header of the input. The 8 + 3 name is
// where a later run looks for the header of a long name.
TEST(CliWindowsTest, NamesWindowsMakesIntoAMissingHeaderAreRefused) {
  struct Case {
    std::string input, output, refused;
  };
  // A letter beyond ASCII in upper and lower case: fullwidth A and a in code page 932.
  const bool cp932 = ansiCodePage() == 932;
  const std::string upper = cp932 ? "\x82\x60" : "\xC9";
  const std::string lower = cp932 ? "\x82\x81" : "\xE9";
  const Case cases[] = {
      {upper + "pic", lower + "pic.fal", upper + "pic.fal"},
      {upper + "pic", lower + "PIC.FAL.", upper + "pic.fal"},
      {"pic", "pic.fal.", "pic.fal"},
      {"pic", "pic.fal ", "pic.fal"},
      {"pic", "PIC.FAL..", "pic.fal"},
      {"pic", "pic.fal . .", "pic.fal"},
      {"pic", "sub\\..\\Pic.Fal.", "pic.fal"},
      {"pic", "\\\\?\\<folder>\\pic.fal", "pic.fal"},
      {"pic", "\\\\?\\<folder>\\PIC.fal", "pic.fal"},
      {"pic", "pic.ipr.", "pic.ipr"},
      {"pic", "pic.q0 ", "pic.q0"},
      {"a_long_picture", "A_LONG_P.FAL", "a_long_picture.fal"},
      {"a_long_picture", "a_long_p.fal ", "a_long_picture.fal"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    writeImage(c.input, 2, 2, kPixels);
    ASSERT_TRUE(makeFolder("sub"));
    const std::set<std::string> before = entriesBelowHere();
    std::string output = c.output;
    if (const std::size_t at = output.find("<folder>"); at != std::string::npos) {
      output.replace(at, 8, folder.path());
    }
    CliResult result = runKuvCommand({c.input, output});
    EXPECT_EQ(result.exitCode, 2) << output;
    EXPECT_EQ(result.output, kBanner + "\a error: Can't overwrite " + c.refused + "\r\n") << output;
    EXPECT_EQ(entriesBelowHere(), before) << output;
  }
  // A name that only looks alike is another file, and is written.
  ScratchFolder folder;
  writeImage("pic", 2, 2, kPixels);
  for (const char* output : {"pic.fal.x", "pic.fa", "pic. fal"}) {
    CliResult other = runKuvCommand({"pic", output});
    EXPECT_EQ(other.exitCode, 0) << other.output;
  }
}

// A later run may name the image by its long name or by its 8.3 short name, and looks for
// the headers beside the name it is given: each is refused under the other as well.
TEST(CliWindowsTest, HeadersOfTheImagesOtherNameAreRefused) {
  ScratchFolder folder;
  writeImage("picture_long", 2, 2, kPixels);
  const std::string alias = shortNameOf("picture_long.q0");
  ASSERT_FALSE(alias.empty());
  ASSERT_NE(alias, "picture_long.q0");
  const std::string aliasStem = alias.substr(0, alias.size() - 3);
  struct Case {
    std::string input, output, refused;
  };
  const Case cases[] = {
      {aliasStem, "picture_long.fal", aliasStem + ".fal"},
      {aliasStem, "picture_long.ipr", aliasStem + ".ipr"},  // there, but not found by the alias
      {"picture_long", aliasStem + ".fal", "picture_long.fal"},
      {"picture_long", aliasStem + ".fal.", "picture_long.fal"},
  };
  const std::set<std::string> before = entriesBelowHere();
  for (const Case& c : cases) {
    CliResult result = runKuvCommand({c.input, c.output});
    EXPECT_EQ(result.exitCode, 2) << c.input << " " << c.output;
    EXPECT_EQ(result.output, kBanner + "\a error: Can't overwrite " + c.refused + "\r\n")
        << c.input << " " << c.output;
    EXPECT_EQ(entriesBelowHere(), before) << c.output;
  }
  EXPECT_EQ(readFile("picture_long.ipr"), "2 2\r\n");
}

// Runs that replace one output at once, and one that reads it meanwhile: each replacement
// waits its turn, none fails.
TEST(CliWindowsTest, RunsReplacingOneOutputAtOnceAllSucceed) {
  ScratchFolder folder;
  const std::string pixels = randomImage(256, 512, 5);
  writeImage("pic", 256, 512, pixels);
  writeImage("out", 256, 512, pixels);
  std::vector<StartedChild> runs;
  for (int run = 0; run < 6; ++run) {
    runs.push_back(startChild({kuvBinary(), "pic", "out"}));
    runs.push_back(startChild({kuvBinary(), "out", "copy" + std::to_string(run)}));
  }
  for (const StartedChild& run : runs) {
    EXPECT_EQ(waitForChild(run), 0);
  }
  EXPECT_EQ(readFile("out.q0"), pixels);
  std::set<std::string> expected{"out.ipr", "out.q0", "pic.ipr", "pic.q0"};
  for (int run = 0; run < 6; ++run) {
    expected.insert({"copy" + std::to_string(run) + ".q0", "copy" + std::to_string(run) + ".ipr"});
  }
  EXPECT_EQ(entriesBelowHere(), expected);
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
