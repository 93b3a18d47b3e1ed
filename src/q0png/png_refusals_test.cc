// What q0png refuses (bad PNGs, its own files, folders, links), with nothing left or changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "q0png/png_bridge.h"
#include "test_png.h"
#include "test_support.h"

namespace kuv {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;  // name, bytes

struct RefusalCase {
  const char* what;
  Files files;
  bool toQ0;  // the direction: PNG to Q0, or Q0 to PNG
  const char* input;
  const char* output;
  std::string console;
  std::vector<std::string> absent;  // files that must not be left behind
};

std::vector<RefusalCase> refusalCases() {
  const Files q0 = {{"pic.q0", std::string(48, 'x')}, {"pic.ipr", "4 4\r\n"}};
  const Files shortQ0 = {{"pic.q0", std::string(47, 'x')}, {"pic.ipr", "4 4\r\n"}};
  const std::string png = encodeTestPng(pngOf(1, 1, PNG_COLOR_TYPE_RGB, 8, bytesFrom({1, 2, 3})));
  const std::string wide =
      encodeTestPng(pngOf(32768, 1, PNG_COLOR_TYPE_GRAY, 1, std::vector<std::uint8_t>(4096)));
  const std::string tall =
      encodeTestPng(pngOf(1, 32768, PNG_COLOR_TYPE_GRAY, 1, std::vector<std::uint8_t>(32768)));
  const std::string larger = errorLine("Larger than 32767 X 32767: a.png");
  return {
      {"missing q0", {}, false, "none.q0", "o.png", errorLine("Can't open none.q0"), {"o.png"}},
      {"missing png", {}, true, "none.png", "o.q0", errorLine("Can't open none.png"), {"o.q0"}},
      {"no png",
       {{"a.png", "KUV_TABLE\r\n"}},
       true,
       "a.png",
       "o.q0",
       errorLine("Invalid a.png"),
       {"o.q0", "o.ipr"}},
      {"empty png", {{"a.png", ""}}, true, "a.png", "o.q0", errorLine("Invalid a.png"), {"o.q0"}},
      {"truncated png",
       {{"a.png", truncatedPng()}},
       true,
       "a.png",
       "o.q0",
       "a.png => o.q0\r\n" + errorLine("Invalid a.png"),
       {"o.q0", "o.ipr"}},
      {"wide png", {{"a.png", wide}}, true, "a.png", "o.q0", larger, {"o.q0"}},
      {"tall png", {{"a.png", tall}}, true, "a.png", "o.q0", larger, {"o.q0"}},
      {"short q0",
       shortQ0,
       false,
       "pic.q0",
       "o.png",
       "pic.q0 => o.png\r\n" + errorLine("Abnormal end of pic.q0"),
       {"o.png"}},
      {"bad header",
       {{"pic.q0", "x"}, {"pic.ipr", "4 x\r\n"}},
       false,
       "pic.q0",
       "o.png",
       errorLine("Invalid pic.ipr"),
       {"o.png"}},
      {"no folder",
       q0,
       false,
       "pic.q0",
       "none/o.png",
       "pic.q0 => none/o.png\r\n" + errorLine("Can't write none/o.png"),
       {}},
      {"full device",
       q0,
       false,
       "pic.q0",
       "full.png",  // a link to /dev/full, so a faulty clean-up can't reach the device
       "pic.q0 => full.png\r\n" + errorLine("Can't write full.png"),
       {}},
      {"q0 over itself", q0, false, "pic.q0", "pic.q0", errorLine("Can't overwrite pic.q0"), {}},
      {"q0 over its header",
       q0,
       false,
       "pic.q0",
       "pic.ipr",
       errorLine("Can't overwrite pic.ipr"),
       {}},
      {"png over itself",
       {{"a.png", png}},
       true,
       "a.png",
       "./a.png",
       errorLine("Can't overwrite a.png"),
       {}},
      {"png over the header",
       {{"a.ipr", png}},
       true,
       "a.ipr",
       "a.q0",
       errorLine("Can't overwrite a.ipr"),
       {"a.q0"}},
      {"image named as its header",
       {{"a.png", png}},
       true,
       "a.png",
       "o.ipr",
       errorLine("Can't overwrite o.ipr"),
       {"o.ipr"}},
  };
}

TEST(PngRefusalTest, BadFilesEndTheRunAndLeaveNothing) {
  for (const RefusalCase& c : refusalCases()) {
    ScratchFolder folder;
    for (const auto& [name, bytes] : c.files) {
      writeFile(name, bytes);
    }
    ASSERT_EQ(symlink("/dev/full", "full.png"), 0);
    CapturedConsole console;
    const RunEnd end = runEndOf([&] {
      c.toQ0 ? convertPngToQ0(c.input, c.output, console.file())
             : convertQ0ToPng(c.input, c.output, console.file());
    });
    EXPECT_EQ(end.code, ExitCode::kFile) << c.what;
    EXPECT_EQ(console.text() + end.message, c.console) << c.what;
    for (const std::string& name : c.absent) {
      EXPECT_FALSE(fileExists(name)) << c.what << ": " << name << " left behind";
    }
    for (const auto& [name, bytes] : c.files) {
      EXPECT_EQ(readFile(name), bytes) << c.what << ": " << name << " changed";
    }
  }
  struct stat info {};
  EXPECT_TRUE(stat("/dev/full", &info) == 0 && S_ISCHR(info.st_mode));
}

TEST(PngRefusalTest, FoldersAndLinksAreNoShortcut) {
  ScratchFolder folder;
  CapturedConsole console;
  mkdir("dir.png", 0755);
  RunEnd end = runEndOf([&] { convertPngToQ0("dir.png", "o.q0", console.file()); });
  EXPECT_EQ(end.message, errorLine("Can't open dir.png"));
  writeFile("pic.q0", "abc");
  symlink("pic.q0", "link.png");
  end = runEndOf([&] { convertQ0ToPng("pic.q0", "link.png", console.file()); });
  EXPECT_EQ(end.message, errorLine("Can't overwrite pic.q0"));
  EXPECT_EQ(readFile("pic.q0"), "abc");
}

// libpng's own handlers print warnings and errors to stderr.
TEST(PngRefusalTest, LibpngWritesNothingToStandardError) {
  ScratchFolder folder;
  TestPng picture = pngOf(2, 1, PNG_COLOR_TYPE_RGB, 8, bytesFrom({1, 2, 3, 4, 5, 6}));
  picture.text = "a comment";
  std::string png = encodeTestPng(picture);
  const std::size_t text = png.find("tEXt");
  ASSERT_NE(text, std::string::npos);
  png[text + 4 + picture.text.size() + 8 + 3] ^= 1;  // "Comment\0a comment", then its CRC
  writeFile("warned.png", png);
  writeFile("cut.png", truncatedPng());

  std::fflush(stderr);
  const int savedError = dup(STDERR_FILENO);
  const int errors = open("errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(errors, STDERR_FILENO);
  CapturedConsole console;
  convertPngToQ0("warned.png", "warned.q0", console.file());
  const RunEnd end = runEndOf([&] { convertPngToQ0("cut.png", "cut.q0", console.file()); });
  std::fflush(stderr);
  dup2(savedError, STDERR_FILENO);
  close(savedError);
  close(errors);

  EXPECT_EQ(readFile("warned.q0"), bytesOf(bytesFrom({1, 2, 3, 4, 5, 6})));
  EXPECT_EQ(end.message, errorLine("Invalid cut.png"));
  EXPECT_EQ(readFile("errors.txt"), "");
}

}  // namespace
}  // namespace kuv
