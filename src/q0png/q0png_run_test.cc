// The q0png command line: its words, its usage screen and the exit code of each ending.
#include "q0png/q0png_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_kind.h"
#include "run_end.h"
#include "test_support.h"
#include "version.h"

namespace kuv {
namespace {

// Checks the command line from the outside, through runQ0png, and the completed names through
// parseQ0pngWords. The tables pair words with the exact console text and a fixed exit code: 1 for
// bad command lines, 0 for help and version. The last two tests run real conversions, where each
// run works on files that an earlier step left in the folder.
TEST(Q0pngRunTest, BadCommandLinesShowTheUsage) {
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  // Options match as whole words, so -rr and --helpx are unknown rather than read as -r and
  // --help. A lone -r counts as no name at all.
  const Case cases[] = {
      {{}, ""},
      {{"-h", "a", "b"}, ""},
      {{"a", "-x", "b"}, errorLine("Unknown option -x")},
      {{"-rr", "a", "b"}, errorLine("Unknown option -rr")},
      {{"--helpx", "a", "b"}, errorLine("Unknown option --helpx")},
      {{"a"}, errorLine("No filename(s)")},
      {{"-r"}, errorLine("No filename(s)")},
      {{"a", "b", "c"}, errorLine("Too many filenames")},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    CapturedConsole console;
    EXPECT_EQ(runQ0png(c.words, console.file()), 1) << c.message;
    EXPECT_EQ(console.text(), c.message + q0pngUsageText()) << c.message;
  }
}

TEST(Q0pngRunTest, HelpAndVersionAnswerAtOnceWithExitZero) {
  struct Case {
    std::vector<std::string> words;
    std::string console;
  };
  // The words after --help or --version would be errors by themselves, an unknown option and a
  // third name, but are never looked at.
  const Case cases[] = {
      {{"--help"}, q0pngUsageText()},
      {{"none", "--help", "-x"}, q0pngUsageText()},
      {{"--version"}, "q0png " + std::string(kVersion) + "\r\n"},
      {{"-r", "--version", "a", "b", "c"}, "q0png " + std::string(kVersion) + "\r\n"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    CapturedConsole console;
    EXPECT_EQ(runQ0png(c.words, console.file()), 0) << c.words[0];
    EXPECT_EQ(console.text(), c.console) << c.words[0];
  }
}

TEST(Q0pngRunTest, NamesGetTheirExtensionsAndOptionsGoAnywhere) {
  EXPECT_EQ(parseQ0pngWords({"pic", "out"}).outputName, "out.png");
  const Q0pngCommand back = parseQ0pngWords({"pic", "back", "-r"});
  EXPECT_TRUE(back.toQ0);
  EXPECT_EQ(back.inputName, "pic.png");
  EXPECT_EQ(back.outputName, "back.q0");
  // The dot in the folder name is no extension, and a name ending in a dot counts as having none,
  // so "pic." becomes "pic.q0". An extension that is given, like .raw, stays.
  EXPECT_EQ(parseQ0pngWords({"dir.v2/pic.", "pic.raw"}).inputName, "dir.v2/pic.q0");
  EXPECT_EQ(parseQ0pngWords({"dir.v2/pic.", "pic.raw"}).outputName, "pic.raw");
}

TEST(Q0pngRunTest, RunsEndWithTheirExitCodes) {
  ScratchFolder folder;
  // 2 x 1 pixels of three bytes: the six letters are the whole image.
  writeImage("pic", 2, 1, "abcdef");
  CapturedConsole console;
  EXPECT_EQ(runQ0png({"pic", "out"}, console.file()), 0);
  // Reads the out.png that the run above made, so the order of these runs matters.
  EXPECT_EQ(runQ0png({"-r", "out", "back"}, console.file()), 0);
  EXPECT_EQ(runQ0png({"none", "x"}, console.file()), 2);
  EXPECT_EQ(console.text(),
            "pic.q0 => out.png\r\nout.png => back.q0\r\n" + errorLine("Can't open none.q0"));
  EXPECT_EQ(readFile("back.q0"), "abcdef");
  EXPECT_EQ(readFile("back.ipr"), "2 1\r\n");
}

TEST(Q0pngRunTest, ImagesAndHeadersFromDosAreFoundInAnyCase) {
  ScratchFolder folder;
  writeFile("PICTURES.Q0", "abcdef");
  writeFile("PICTURES.IPR", "2 1\r\n\x1A");
  CapturedConsole console;
  EXPECT_EQ(runQ0png({"pictures_of_cats", "out"}, console.file()), 0);
  EXPECT_EQ(runQ0png({"-r", "OUT", "back"}, console.file()), 0);
  EXPECT_EQ(runQ0png({"pictures", "pictures.ipr"}, console.file()), 2);
  // Windows finds them by the names typed; elsewhere the names found are the files' own.
  EXPECT_EQ(console.text(), kWindowsHost ? "pictures.q0 => out.png\r\nOUT.png => back.q0\r\n" +
                                               errorLine("Can't overwrite pictures.ipr")
                                         : "PICTURES.Q0 => out.png\r\nout.png => back.q0\r\n" +
                                               errorLine("Can't overwrite PICTURES.IPR"));
  EXPECT_EQ(readFile("back.q0"), "abcdef");
}

}  // namespace
}  // namespace kuv
