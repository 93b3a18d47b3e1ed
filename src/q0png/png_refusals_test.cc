// What q0png refuses (bad PNGs, its own files, folders, links), with nothing left or changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/host_kind.h"
#include "q0png/png_bridge.h"
#include "test_png.h"
#include "test_support.h"

namespace kuv {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;  // name, bytes

// One refused run. The files are both the set-up and the expected end state: each must still hold
// the same bytes afterwards. The cases use designated initialisers, which must follow the order of
// the fields here; `files` and `absent` can be left out.
struct RefusalCase {
  const char* what;
  Files files = {};
  bool toQ0;  // the direction: PNG to Q0, or Q0 to PNG
  const char* input;
  const char* output;
  // The text printed during the run, followed by the message it ended with.
  std::string console;
  std::vector<std::string> absent = {};  // files that must not be left behind
};

std::vector<RefusalCase> refusalCases() {
  // A 4 x 4 image needs 4 x 4 x 3 = 48 bytes; the short one below lacks just the last byte.
  const Files q0 = {{"pic.q0", std::string(48, 'x')}, {"pic.ipr", "4 4\r\n"}};
  const Files shortQ0 = {{"pic.q0", std::string(47, 'x')}, {"pic.ipr", "4 4\r\n"}};
  const std::string png = encodeTestPng(pngOf(1, 1, PNG_COLOR_TYPE_RGB, 8, bytesFrom({1, 2, 3})));
  // One pixel over the limit of 32767 on one side only. At 1 bit a pixel the wide row packs into
  // 32768 / 8 = 4096 bytes.
  const std::string wide =
      encodeTestPng(pngOf(32768, 1, PNG_COLOR_TYPE_GRAY, 1, std::vector<std::uint8_t>(4096)));
  // Each row holds a single pixel but still takes a whole byte, hence 32768 bytes.
  const std::string tall =
      encodeTestPng(pngOf(1, 32768, PNG_COLOR_TYPE_GRAY, 1, std::vector<std::uint8_t>(32768)));
  const std::string larger = errorLine("Larger than 32767 X 32767: a.png");
  // The old o.png is listed among the files, so the test also demands that a failed conversion
  // leaves it as it was.
  Files shortQ0AndOldPng = shortQ0;
  shortQ0AndOldPng.emplace_back("o.png", "old");
  // The console text shows how far each run got. The "in => out" line appears once the names and
  // the input's header have been accepted, so a bad size, a bad header or a forbidden overwrite
  // gives the error alone, while short data or a failed write gives both.
  return {
      {.what = "missing q0",
       .toQ0 = false,
       .input = "none.q0",
       .output = "o.png",
       .console = errorLine("Can't open none.q0"),
       .absent = {"o.png"}},
      {.what = "missing png",
       .toQ0 = true,
       .input = "none.png",
       .output = "o.q0",
       .console = errorLine("Can't open none.png"),
       .absent = {"o.q0"}},
      {.what = "no png",
       .files = {{"a.png", "KUV_TABLE\r\n"}},
       .toQ0 = true,
       .input = "a.png",
       .output = "o.q0",
       .console = errorLine("Invalid a.png"),
       .absent = {"o.q0", "o.ipr"}},
      {.what = "empty png",
       .files = {{"a.png", ""}},
       .toQ0 = true,
       .input = "a.png",
       .output = "o.q0",
       .console = errorLine("Invalid a.png"),
       .absent = {"o.q0"}},
      {.what = "truncated png",
       .files = {{"a.png", truncatedPng()}},
       .toQ0 = true,
       .input = "a.png",
       .output = "o.q0",
       .console = "a.png => o.q0\r\n" + errorLine("Invalid a.png"),
       .absent = {"o.q0", "o.ipr"}},
      {.what = "truncated png over an old pair",
       .files = {{"a.png", truncatedPng()}, {"o.q0", "old"}, {"o.ipr", "9 9\r\n"}},
       .toQ0 = true,
       .input = "a.png",
       .output = "o.q0",
       .console = "a.png => o.q0\r\n" + errorLine("Invalid a.png")},
      {.what = "wide png",
       .files = {{"a.png", wide}},
       .toQ0 = true,
       .input = "a.png",
       .output = "o.q0",
       .console = larger,
       .absent = {"o.q0"}},
      {.what = "tall png",
       .files = {{"a.png", tall}},
       .toQ0 = true,
       .input = "a.png",
       .output = "o.q0",
       .console = larger,
       .absent = {"o.q0"}},
      {.what = "short q0",
       .files = shortQ0,
       .toQ0 = false,
       .input = "pic.q0",
       .output = "o.png",
       .console = "pic.q0 => o.png\r\n" + errorLine("Abnormal end of pic.q0"),
       .absent = {"o.png"}},
      {.what = "short q0 over an old png",
       .files = shortQ0AndOldPng,
       .toQ0 = false,
       .input = "pic.q0",
       .output = "o.png",
       .console = "pic.q0 => o.png\r\n" + errorLine("Abnormal end of pic.q0")},
      {.what = "bad header",
       .files = {{"pic.q0", "x"}, {"pic.ipr", "4 x\r\n"}},
       .toQ0 = false,
       .input = "pic.q0",
       .output = "o.png",
       .console = errorLine("Invalid pic.ipr"),
       .absent = {"o.png"}},
      {.what = "no folder",
       .files = q0,
       .toQ0 = false,
       .input = "pic.q0",
       .output = "none/o.png",
       .console = "pic.q0 => none/o.png\r\n" + errorLine("Can't write none/o.png")},
      {.what = "full device",
       .files = q0,
       .toQ0 = false,
       .input = "pic.q0",
       .output = "full.png",  // a link to /dev/full, so a faulty clean-up can't reach the device
       .console = "pic.q0 => full.png\r\n" + errorLine("Can't write full.png")},
      {.what = "q0 over itself",
       .files = q0,
       .toQ0 = false,
       .input = "pic.q0",
       .output = "pic.q0",
       .console = errorLine("Can't overwrite pic.q0")},
      {.what = "q0 over its header",
       .files = q0,
       .toQ0 = false,
       .input = "pic.q0",
       .output = "pic.ipr",
       .console = errorLine("Can't overwrite pic.ipr")},
      {.what = "png over itself",
       .files = {{"a.png", png}},
       .toQ0 = true,
       .input = "a.png",
       .output = "./a.png",
       .console = errorLine("Can't overwrite a.png")},
      {.what = "png over the header",
       .files = {{"a.ipr", png}},
       .toQ0 = true,
       .input = "a.ipr",
       .output = "a.q0",
       .console = errorLine("Can't overwrite a.ipr"),
       .absent = {"a.q0"}},
      {.what = "image named as its header",
       .files = {{"a.png", png}},
       .toQ0 = true,
       .input = "a.png",
       .output = "o.ipr",
       .console = errorLine("Can't overwrite o.ipr"),
       .absent = {"o.ipr"}},
  };
}

TEST(PngRefusalTest, BadFilesEndTheRunAndLeaveNothing) {
  for (const RefusalCase& c : refusalCases()) {
    // Windows has no full device to link to.
    const bool deviceCase = std::string(c.output) == "full.png";
    if (kWindowsHost && deviceCase) {
      continue;
    }
    ScratchFolder folder;
    for (const auto& [name, bytes] : c.files) {
      writeFile(name, bytes);
    }
    if (!kWindowsHost) {
      ASSERT_TRUE(makeSymlink("/dev/full", "full.png"));
    }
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
    std::set<std::string> before;
    if (!kWindowsHost) {
      before.insert("full.png");
    }
    for (const auto& [name, bytes] : c.files) {
      EXPECT_EQ(readFile(name), bytes) << c.what << ": " << name << " changed";
      before.insert(name);
    }
    EXPECT_EQ(entriesBelowHere(), before) << c.what << ": something left behind";
  }
  if (!kWindowsHost) {
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  }
}

TEST(PngRefusalTest, AFullDiskLeavesTheOldFiles) {
  if (kWindowsHost) {
    GTEST_SKIP() << "Windows can't limit the size of a process's files";
  }
  for (const bool toQ0 : {false, true}) {
    ScratchFolder folder;
    CapturedConsole console;
    const std::vector<std::uint8_t> pixels = patternPixels(64, 64);
    writeFile("pic.q0", bytesOf(pixels));
    writeFile("pic.ipr", "64 64\r\n");
    writeFile("pic.png", encodeTestPng(pngOf(64, 64, PNG_COLOR_TYPE_RGB, 8, pixels)));
    writeFile("o.png", "old");
    writeFile("o.q0", "old");
    writeFile("o.ipr", "1 1\r\n");
    const std::set<std::string> before = entriesBelowHere();
    RunEnd end{ExitCode::kSuccess, ""};
    {
      const FileSizeLimit limit(1000);
      ASSERT_TRUE(limit.held());
      end = runEndOf([&] {
        toQ0 ? convertPngToQ0("pic.png", "o.q0", console.file())
             : convertQ0ToPng("pic.q0", "o.png", console.file());
      });
    }
    EXPECT_EQ(end.message, errorLine(toQ0 ? "Can't write o.q0" : "Can't write o.png"));
    EXPECT_EQ(readFile("o.png") + readFile("o.q0") + readFile("o.ipr"), "oldold1 1\r\n");
    EXPECT_EQ(entriesBelowHere(), before) << (toQ0 ? "-r" : "") << ": something left behind";
  }
}

TEST(PngRefusalTest, FoldersAndLinksAreNoShortcut) {
  ScratchFolder folder;
  CapturedConsole console;
  ASSERT_TRUE(makeFolder("dir.png"));
  RunEnd end = runEndOf([&] { convertPngToQ0("dir.png", "o.q0", console.file()); });
  EXPECT_EQ(end.message, errorLine("Can't open dir.png"));
  if (kWindowsHost) {
    return;  // no links without a privilege that Windows users rarely hold
  }
  writeFile("pic.q0", "abc");
  ASSERT_TRUE(makeSymlink("pic.q0", "link.png"));
  end = runEndOf([&] { convertQ0ToPng("pic.q0", "link.png", console.file()); });
  EXPECT_EQ(end.message, errorLine("Can't overwrite pic.q0"));
  EXPECT_EQ(readFile("pic.q0"), "abc");
  // A header linked to the image not yet made would be written over it.
  writeFile("pic.png", encodeTestPng(pngOf(1, 1, PNG_COLOR_TYPE_RGB, 8, bytesFrom({1, 2, 3}))));
  ASSERT_TRUE(makeSymlink("o.q0", "o.ipr"));
  end = runEndOf([&] { convertPngToQ0("pic.png", "o.q0", console.file()); });
  EXPECT_EQ(end.message, errorLine("Can't overwrite o.q0"));
  EXPECT_FALSE(fileExists("o.q0"));
}

// libpng's own handlers print warnings and errors to stderr.
TEST(PngRefusalTest, LibpngWritesNothingToStandardError) {
  ScratchFolder folder;
  TestPng picture = pngOf(2, 1, PNG_COLOR_TYPE_RGB, 8, bytesFrom({1, 2, 3, 4, 5, 6}));
  picture.text = "a comment";
  std::string png = encodeTestPng(picture);
  // Finds the chunk by its type; the offsets below count from the first letter of it.
  const std::size_t text = png.find("tEXt");
  ASSERT_NE(text, std::string::npos);
  // Past the type (4), the text (9) and the keyword with its null (8) comes the CRC, and 3 more
  // reach its last byte: 24 in all. Flipping one bit makes the CRC wrong for certain. The chunk is
  // ancillary, so libpng warns and goes on.
  png[text + 4 + picture.text.size() + 8 + 3] ^= 1;  // "Comment\0a comment", then its CRC
  writeFile("warned.png", png);
  writeFile("cut.png", truncatedPng());

  RunEnd end{ExitCode::kSuccess, ""};
  {
    // Both ways to stderr are tried while it is redirected: a warning from the damaged comment and
    // an error from the cut image data. The block closes before errors.txt is read.
    const StandardErrorToFile errors("errors.txt");
    ASSERT_TRUE(errors.held());
    CapturedConsole console;
    // Called without runEndOf, because a damaged comment must not end the run.
    convertPngToQ0("warned.png", "warned.q0", console.file());
    end = runEndOf([&] { convertPngToQ0("cut.png", "cut.q0", console.file()); });
  }

  // The picture is complete although its comment was damaged.
  EXPECT_EQ(readFile("warned.q0"), bytesOf(bytesFrom({1, 2, 3, 4, 5, 6})));
  EXPECT_EQ(end.message, errorLine("Invalid cut.png"));
  EXPECT_EQ(readFile("errors.txt"), "");
}

}  // namespace
}  // namespace kuv
