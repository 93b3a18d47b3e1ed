// The Linux kuv against kuv.exe under Wine, and the Linux q0png against q0png.exe: every case
// that does not depend on the path rules must give the same console bytes, exit code and files
// on both hosts. Built on POSIX hosts; skipped unless KUV_WINDOWS_COMMAND (Q0PNG_WINDOWS_COMMAND)
// holds the command that starts kuv.exe (q0png.exe); tools/windows-tests.sh sets them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli_support.h"
#include "test_support.h"
#ifdef Q0PNG_BINARY
#include "q0png/test_png.h"
#endif

namespace kuv {
namespace {

using Words = std::vector<std::string>;
using Files = std::map<std::string, std::string>;

// The words of the environment variable `variable` ("wine64 /path/kuv.exe"); empty when it
// is not set.
Words windowsCommand(const char* variable) {
  const char* command = std::getenv(variable);
  Words words;
  std::istringstream text(command != nullptr ? command : "");
  for (std::string word; text >> word;) {
    words.push_back(word);
  }
  return words;
}

// Small images, with and without headers, whole and short, and support files of every
// kind, good and bad, all in the current folder.
void writeFixture() {
  for (const char* name :
       {"KUV.PRC", "KUV.GTH", "warm.tbl", "pastel.tbl", "poster.tbl", "sepia.mtx", "luma.mtx",
        "swap.mtx", "vivid.mtx", "blur.opr", "sharpen.opr", "laplace.opr"}) {
    writeFile(name, sampleData(name));
  }
  writeImage("pic", 7, 5, randomImage(7, 5, 11));
  writeFile("wide.q0", randomImage(33, 2, 12));
  writeFile("wide.fal", "a comment line\r\n33 2\r\n");
  writeImage("short", 4, 3, randomImage(4, 3, 13).substr(0, 20));  // short of its size
  writeFile("bare.q0", randomImage(640, 2, 14));                   // no header: 640 x 400 assumed
  // writeImage also writes a good badhead.ipr, so the bad header has to be written after it.
  writeImage("badhead", 2, 2, std::string(12, 'x'));
  writeFile("badhead.ipr", "2 x\r\n");
  std::string lineFeeds = "KUV_TABLE\n";  // lines ending in LF alone, as on both hosts
  // Three falling ramps of 256 entries: entry 0 gives 255, entry 255 gives 0 and entry 256 starts
  // again at 255.
  for (int entry = 0; entry < 768; ++entry) {
    lineFeeds += std::to_string(255 - entry % 256) + "\n";
  }
  writeFile("lf.tbl", lineFeeds);
  writeFile("bad.tbl", "KUV_TABLE\r\n1 2 x\r\n");
  writeFile("kind.mtx", "KUV_TABLE\r\n1 0 0 0 1 0 0 0 1\r\n");
  writeFile("big.mtx", "KUV_MATRIX\r\n100 100 100\r\n0 1 0\r\n0 0 1\r\n");
  writeFile("bias.opr", "KUV_OPERATOR\r\n-1 -1 -1 -1 9 -1 -1 -1 -1\r\n1 10\r\n");
}

// Every regular file of the current folder with its bytes.
Files folderFiles() {
  // Keyed by name, so the order in which a host lists its folder doesn't matter. Subfolders are
  // not entered.
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.is_regular_file()) {
      files[entry.path().filename().string()] = readFile(entry.path().string());
    }
  }
  return files;
}

// What one run leaves behind. The files include the inputs, so a run that alters one of them is
// noticed too.
struct HostRun {
  CliResult result;
  Files files;
};

HostRun runIn(const Words& command, const Words& words, void (*fixture)()) {
  ScratchFolder folder;
  fixture();
  Words full = command;
  full.insert(full.end(), words.begin(), words.end());
  HostRun run;
  run.result = runCommand(full, {"PATH="});
  run.files = folderFiles();
  return run;
}

// A program on both hosts: its Linux binary, the variable that holds the command of its
// Windows twin, and what each run finds in its folder.
struct HostProgram {
  std::string linuxBinary;
  const char* windowsVariable;
  void (*fixture)();
};

void expectSameOnBothHosts(const std::vector<Words>& cases,
                           const HostProgram& program = {kuvBinary(), "KUV_WINDOWS_COMMAND",
                                                         writeFixture}) {
  const Words windows = windowsCommand(program.windowsVariable);
  if (windows.empty()) {
    GTEST_SKIP() << program.windowsVariable << " is not set (tools/windows-tests.sh sets it)";
  }
  for (const Words& words : cases) {
    std::string shown = std::filesystem::path(program.linuxBinary).filename().string();
    for (const std::string& word : words) {
      shown += " " + word;
    }
    const HostRun onLinux = runIn({program.linuxBinary}, words, program.fixture);
    const HostRun onWindows = runIn(windows, words, program.fixture);
    EXPECT_EQ(onWindows.result.exitCode, onLinux.result.exitCode) << shown;
    EXPECT_EQ(onWindows.result.output, onLinux.result.output) << shown;
    EXPECT_TRUE(onLinux.result.errors.empty()) << shown << ": " << onLinux.result.errors;
    EXPECT_EQ(onWindows.files.size(), onLinux.files.size()) << shown;
    for (const auto& [name, bytes] : onLinux.files) {
      auto other = onWindows.files.find(name);
      ASSERT_NE(other, onWindows.files.end()) << shown << ": no " << name << " on Windows";
      EXPECT_TRUE(other->second == bytes) << shown << ": " << name << " differs";
    }
  }
}

// Options without their value, odd numbers of names and, last, a command line of 41 words.
TEST(HostComparisonTest, OptionsAndHelp) {
  expectSameOnBothHosts({
      {},
      {"-e"},
      {"pic"},
      {"pic", "out", "-e"},
      {"pic", "out", "third"},
      {"-x", "pic", "out"},
      {"-a", "pic", "out"},
      {"-ax2", "pic", "out"},
      {"-q1", "pic", "out"},
      {"-z0", "pic", "out"},
      {"-g0", "pic", "out"},
      {"-ch", "pic", "out"},
      {"-t", "pic", "out"},
      {"-o", "-z5", "pic", "out"},
      {"-oblur", "-z5", "pic", "out"},
      {"-p", "pic", "out"},
      {"-pSOFT", "pic", "out"},
      {"-pNONE", "pic", "out"},
      {"a", "b", "c", "d", "e", "f", "g", "h",  "i",  "j",  "k",  "l",  "m", "n",
       "o", "p", "q", "r", "s", "t", "u", "v",  "w",  "x",  "y",  "z",  "1", "2",
       "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"},
  });
}

// Signs, fractions and an exponent (1e2) must be read alike, and the computed levels must round to
// the same bytes.
TEST(HostComparisonTest, ColourCorrections) {
  expectSameOnBothHosts({
      {"pic", "out"},
      {"-a1.3", "-b-20", "pic", "out"},
      {"-ar0.5", "-bg40", "-gb2.2", "-qr4", "pic", "out"},
      {"-ah1.5", "-bh30", "-qh6", "pic", "out"},
      {"-as0.5", "-gs0.7", "-qs3", "-av1.2", "-bv-9", "-gv1.8", "-qv8", "pic", "out"},
      {"-ch120", "-ah2", "pic", "out"},
      {"-ch-45.5", "-bh1e2", "pic", "out"},
      {"-a-1", "-b255", "pic", "out"},
      {"-q2", "-g0.01", "wide", "out"},
  });
}

TEST(HostComparisonTest, TablesMatricesAndMasks) {
  expectSameOnBothHosts({
      {"-twarm", "pic", "out"},
      {"-upastel", "-tposter", "pic", "out"},
      {"-tlf", "pic", "out"},
      {"-msepia", "pic", "out"},
      {"-mluma", "-nvivid", "wide", "out"},
      {"-mswap", "-as1.1", "pic", "out"},
      {"-mbig", "pic", "out"},
      {"-z1", "pic", "out"},
      {"-z5", "-f", "wide", "out"},
      {"-z9", "pic", "out"},
      {"-f", "pic", "out"},
      {"-oblur", "pic", "out"},
      {"-olaplace", "-w", "wide", "out"},
      {"-osharpen", "-f", "pic", "out"},
      {"-obias", "pic", "out"},
      {"-pWARM", "-pEDGES", "pic", "out"},
      {"-tcool", "-nmirror", "pic", "out"},
      {"-oemboss", "pic", "out"},
  });
}

TEST(HostComparisonTest, HeadersShortInputsAndErrors) {
  expectSameOnBothHosts({
      {"wide", "out"},
      {"wide", "out.raw"},
      {"pic.", "out.img"},
      {"short", "out"},
      {"bare", "out"},
      {"badhead", "out"},
      {"none", "out"},
      {"none", "none"},
      {"pic", "pic.q0"},
      {"pic", "pic.ipr"},
      {"pic", "pic.fal"},
      {"pic", "out.ipr"},
      {"-tbad", "pic", "out"},
      {"-tmissing", "pic", "out"},
      {"-mkind", "pic", "out"},
      {"-nwarm", "pic", "out"},
      {"-owarm", "pic", "out"},
      {"-usepia", "pic", "out"},
  });
}

#ifdef Q0PNG_BINARY
// PNGs of the kinds a conversion back must flatten, beside the fixture's Q0 images, and old
// outputs that a failed conversion must keep.
void writePngFixture() {
  writeFile("rgb.png", encodeTestPng(pngOf(3, 2, PNG_COLOR_TYPE_RGB, 8, patternPixels(3, 2))));
  writeFile("grey.png", encodeTestPng(pngOf(2, 1, PNG_COLOR_TYPE_GRAY, 8, {0x10, 0xF0})));
  writeFile("deep.png", encodeTestPng(pngOf(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16,
                                            bytesFrom({1, 2, 3, 4, 5, 6, 7, 8}))));
  TestPng interlaced = pngOf(9, 9, PNG_COLOR_TYPE_RGB, 8, patternPixels(9, 9));
  interlaced.interlaced = true;
  writeFile("laced.png", encodeTestPng(interlaced));
  writeFile("cut.png", truncatedPng());
  writeFile("old.png", "old");
  writeFile("old.q0", "old");
  writeFile("old.ipr", "1 1\r\n");
}

TEST(HostComparisonTest, Q0pngBothWaysAndRefusals) {
  const HostProgram q0png{Q0PNG_BINARY, "Q0PNG_WINDOWS_COMMAND", [] {
                            writeFixture();
                            writePngFixture();
                          }};
  const std::vector<Words> cases = {
      {},
      {"--version"},
      {"--help"},
      {"-x", "pic", "out"},
      {"pic", "out"},
      {"wide", "out"},
      {"bare", "out"},
      {"short", "old"},
      {"badhead", "old"},
      {"none", "old"},
      {"pic", "pic.ipr"},
      {"-r", "rgb", "out"},
      {"-r", "grey", "out"},
      {"-r", "deep.png", "out"},
      {"-r", "laced", "out"},
      {"-r", "cut", "old"},
      {"-r", "none", "old"},
      {"-r", "rgb", "rgb.png"},
  };
  expectSameOnBothHosts(cases, q0png);
}
#endif

}  // namespace
}  // namespace kuv
