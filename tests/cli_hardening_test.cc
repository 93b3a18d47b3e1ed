// The kuv binary on bad input: what it refuses, and that it never harms the input.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli_support.h"
#include "test_support.h"

namespace kuv {
namespace {

// Gives the kuv binary broken, oversized or unreadable files and output names that lead back to
// the input, then checks the exit code, the exact console text and what is left on disk. Most
// tests loop over a table of cases, using writeInput to set up the input and expectUntouched to
// confirm that a refused run changed nothing. The numeric tests send HugeCase rows through
// expectHugeCase, which works on two known pixels. The last tests cover memory running out and
// names that hold a NUL byte.
const std::string kPixels = randomImage(2, 2, 21);
// expectUntouched compares in.ipr with these bytes, so they must be exactly what writeImage writes
// for a 2 x 2 image.
const std::string kHeader = "2 2\r\n";

struct File {
  std::string name;
  std::string bytes;
};

// A folder with in.q0 (2 x 2), in.ipr and `files`.
void writeInput(const std::vector<File>& files = {}) {
  // The image comes first, so a case can replace in.q0 or in.ipr by listing a file of that name.
  writeImage("in", 2, 2, kPixels);
  for (const File& file : files) {
    writeFile(file.name, file.bytes);
  }
}

// The input and its header as they were, and nothing written beside them.
void expectUntouched(const std::string& context, const std::string& header = kHeader) {
  EXPECT_EQ(readFile("in.q0"), kPixels) << context;
  EXPECT_EQ(readFile("in.ipr"), header) << context;
  // A refused run may leave neither the image nor a copy of either header.
  EXPECT_FALSE(fileExists("out.q0")) << context;
  EXPECT_FALSE(fileExists("out.ipr")) << context;
  EXPECT_FALSE(fileExists("out.fal")) << context;
}

// The options are taken by value, so the case's own list stays as it was when the image names are
// added.
std::vector<std::string> withImages(std::vector<std::string> words) {
  words.insert(words.end(), {"in", "out"});
  return words;
}

TEST(CliHardeningTest, BadSupportFilesLeaveNoOutput) {
  struct Case {
    std::vector<std::string> options;
    std::vector<File> files;
    std::string console;  // after the banner
    int exitCode;
  };
  // Its first 12 bytes are KUV_MATRIX and CR LF. The -nm case cuts them off and puts back the
  // keyword with a blank after it, which shows that the keyword line must match exactly.
  const std::string goodMatrix = "KUV_MATRIX\r\n1 0 0 0 1 0 0 0 1\r\n";
  const Case cases[] = {
      {{"-tt"}, {}, "\a error: Can't open t.tbl\r\n", 2},
      {{"-ut"}, {{"t.tbl", "KUV_TABLE\r\n1 2 x\r\n"}}, "\a error: Invalid t.tbl\r\n", 2},
      {{"-mm"}, {}, "\a error: Can't open m.mtx\r\n", 2},
      {{"-nm"},
       {{"m.mtx", "KUV_MATRIX \r\n" + goodMatrix.substr(12)}},
       "\a error: Invalid m.mtx\r\n",
       2},
      {{"-oo"}, {}, "\a error: Can't open o.opr\r\n", 2},
      {{"-oo"},
       {{"o.opr", "KUV_OPERATOR\r\n0 0 0 0 1 0 0 0 0 40000\r\n"}},
       "\a error: Invalid o.opr\r\n",
       2},
      // A file read first does not let a bad one after it through.
      {{"-tt", "-mm"},
       {{"m.mtx", goodMatrix}},
       "using RGB transform matrix: m.mtx\r\n\a error: Can't open t.tbl\r\n",
       2},
      {{"-pSOFT"}, {}, "\a error: Can't open 'KUV.PRC'\r\n", 2},
      {{"-pHARD"},
       {{"KUV.PRC", "SOFT -a0.9\r\n"}},
       " error: Undefined procedure: HARD\r\n\aKUV.PRC procedures list:\r\nSOFT -a0.9\r\n",
       1},
      {{}, {{"in.fal", "one line only\r\n"}}, "\a error: Invalid in.fal\r\n", 2},
  };
  for (const Case& c : cases) {
    // A new folder per case keeps the support files of one case from being found in the next.
    ScratchFolder folder;
    writeInput(c.files);
    CliResult result = runKuvCommand(withImages(c.options));
    EXPECT_EQ(result.exitCode, c.exitCode) << c.console;
    EXPECT_EQ(result.output, kBanner + c.console);
    expectUntouched(c.console);
  }
}

TEST(CliHardeningTest, OutputNeverReachesTheInput) {
  KUV_SKIP_ON_WINDOWS("symlinks need a privilege");
  ScratchFolder folder;
  writeInput();
  makeFolder("sub");
  ASSERT_TRUE(makeSymlink(".", "here"));
  ASSERT_TRUE(makeSymlink("in.q0", "link.q0"));
  ASSERT_TRUE(makeSymlink("link.q0", "chain.q0"));
  // Links that lead nowhere yet, but would create a header beside the input.
  ASSERT_TRUE(makeSymlink("in.fal", "ghost.q0"));
  ASSERT_TRUE(makeSymlink("sub/../ghost.q0", "hop.q0"));
  // ... or a case twin of the input's names, which later runs would read as the input's.
  ASSERT_TRUE(makeSymlink("IN.FAL", "twin.q0"));
  ASSERT_TRUE(makeSymlink("sub/../In.Q0", "imagetwin.q0"));
  const std::string absolute = folder.path() + "/in";
  struct Case {
    std::vector<std::string> words;
    std::string refused;
  };
  const Case cases[] = {
      {{"in", absolute}, "in.q0"},       {{"in", "sub/../in"}, "in.q0"},
      {{"in", "here/in"}, "in.q0"},      {{"in", "chain"}, "in.q0"},
      {{"link", "in"}, "link.q0"},       {{absolute, "in.q0"}, absolute + ".q0"},
      {{"in", "here/in.ipr"}, "in.ipr"}, {{"in", "ghost"}, "in.fal"},
      {{"in", "here/hop"}, "in.fal"},    {{"in", "twin"}, "in.fal"},
      {{"in", "imagetwin"}, "in.q0"},
  };
  for (const Case& c : cases) {
    CliResult result = runKuvCommand(c.words);
    EXPECT_EQ(result.exitCode, 2) << c.words[1];
    EXPECT_EQ(result.output, kBanner + "\a error: Can't overwrite " + c.refused + "\r\n");
    expectUntouched(c.words[1]);
  }
  EXPECT_FALSE(fileExists("in.fal"));
  EXPECT_EQ(entriesBelowHere(),
            (std::set<std::string>{"chain.q0", "ghost.q0", "here", "hop.q0", "imagetwin.q0",
                                   "in.ipr", "in.q0", "link.q0", "sub", "twin.q0"}));
}

// A header link that leads nowhere yet is followed and creates the header, as the image's does,
// unless the file it would create is named like one of the input's.
TEST(CliHardeningTest, HeaderCopiesThroughDanglingLinksAreMade) {
  KUV_SKIP_ON_WINDOWS("symlinks need a privilege");
  struct Case {
    const char* target;  // where out.ipr leads
    bool made;
  };
  const Case cases[] = {
      {"new.ipr", true}, {"sub/new.ipr", true}, {"in.fal", false},
      {"IN.FAL", false}, {"IN.IPR", false},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    writeInput();
    makeFolder("sub");
    ASSERT_TRUE(makeSymlink(c.target, "out.ipr"));
    CliResult result = runKuvCommand({"in", "out"});
    EXPECT_EQ(result.output, runConsole("in.q0", "out.q0", 2)) << c.target;
    EXPECT_EQ(readFile("out.q0"), kPixels) << c.target;
    EXPECT_EQ(readFile(c.target), c.made ? kHeader : "") << c.target;
    EXPECT_EQ(fileExists("in.fal") || fileExists("IN.FAL"), false) << c.target;
  }
}

TEST(CliHardeningTest, HeaderCopiesNeverWriteThroughLinksIntoTheInput) {
  KUV_SKIP_ON_WINDOWS("symlinks need a privilege");
  ScratchFolder folder;
  const std::string fal = "comment\r\n2 2\r\n";
  writeInput({{"in.fal", fal}});
  // A header copy that simply opened out.ipr for writing would follow this link and replace the
  // image with header text.
  ASSERT_TRUE(makeSymlink("in.q0", "out.ipr"));
  // A hard link is the same file under a second name, so following symlinks is not enough to
  // notice that out.fal is in.ipr.
  ASSERT_TRUE(makeHardLink("in.ipr", "out.fal"));
  CliResult result = runKuvCommand({"in", "out"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, runConsole("in.q0", "out.q0", 2));
  // The run still succeeds with the full image. What becomes of the two linked names is left open
  // here.
  EXPECT_EQ(readFile("out.q0"), kPixels);
  EXPECT_EQ(readFile("in.q0"), kPixels);
  EXPECT_EQ(readFile("in.ipr"), kHeader);
  EXPECT_EQ(readFile("in.fal"), fal);
}

TEST(CliHardeningTest, FoldersNamedLikeFilesAreRefusedCleanly) {
  struct Case {
    std::string folder;
    std::vector<std::string> options;
    std::string console;
  };
  // A folder counts as a missing file, so the message is "Can't open". With KUV.GTH as a folder
  // there is no library, and the error names the table that was asked for.
  const Case cases[] = {
      {"t.tbl", {"-tt"}, "\a error: Can't open t.tbl\r\n"},
      {"m.mtx", {"-mm"}, "\a error: Can't open m.mtx\r\n"},
      {"o.opr", {"-oo"}, "\a error: Can't open o.opr\r\n"},
      {"KUV.GTH", {"-uu"}, "\a error: Can't open u.tbl\r\n"},
      {"KUV.PRC", {"-pSOFT"}, "\a error: Can't open 'KUV.PRC'\r\n"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    writeInput();
    makeFolder(c.folder);
    CliResult result = runKuvCommand(withImages(c.options));
    EXPECT_EQ(result.exitCode, 2) << c.folder;
    EXPECT_EQ(result.output, kBanner + c.console);
    expectUntouched(c.folder);
  }
}

TEST(CliHardeningTest, FoldersBesideTheImages) {
  ScratchFolder folder;
  writeFile("in.q0", kPixels);
  writeFile("in.fal", "comment\r\n2 2\r\n");
  makeFolder("in.ipr");  // no header, so the ".fal" alone gives the size
  // This folder stands where the copy of in.fal would go, and the run must still end with 0.
  makeFolder("out.fal");
  CliResult result = runKuvCommand({"in", "out"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, runConsole("in.q0", "out.q0", 2));
  EXPECT_EQ(readFile("out.q0"), kPixels);
  // With in.ipr a folder there is no such header to copy.
  EXPECT_FALSE(fileExists("out.ipr"));
  makeFolder("folder.q0");
  CliResult output = runKuvCommand({"in", "folder"});
  EXPECT_EQ(output.exitCode, 2);
  // The line naming input and output appears before the error, so this failure comes when the
  // output is opened, later than the refusals above.
  EXPECT_EQ(output.output, kBanner + "in.q0 => folder.q0\r\n\a error: Can't write folder.q0\r\n");
}

enum class Unopenable { kSocket, kNoPermission };

// A name that exists and is no folder, but that can't be opened for reading: a socket
// (even for root), or a file with no permissions.
void makeUnopenable(const std::string& name, Unopenable way) {
  if (way == Unopenable::kNoPermission) {
    writeFile(name, "KUV_TABLE\r\n");
    // ASSERT_TRUE needs a function returning void and leaves just this helper, so the caller goes
    // on after a failure.
    ASSERT_TRUE(removePermissions(name));
    return;
  }
  ASSERT_TRUE(makeSocket(name));
}

void expectUnopenableRefused(Unopenable way) {
  struct Case {
    std::string name;
    std::vector<std::string> options;
    std::string console;
  };
  // A support file that is found but can't be read is "Invalid", where a missing one gives "Can't
  // open". An unreadable library is passed over, so the table it might have held is reported as
  // missing.
  const Case cases[] = {
      {"in.q0", {}, "\a error: Can't open in.q0\r\n"},
      {"t.tbl", {"-tt"}, "\a error: Invalid t.tbl\r\n"},
      {"m.mtx", {"-nm"}, "\a error: Invalid m.mtx\r\n"},
      {"o.opr", {"-oo"}, "\a error: Invalid o.opr\r\n"},
      {"KUV.GTH", {"-tt"}, "\a error: Can't open t.tbl\r\n"},
      {"KUV.PRC", {"-pSOFT"}, "\a error: Can't open 'KUV.PRC'\r\n"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    writeInput();
    // In the first case the name is in.q0, which writeInput has just made, so an existing file is
    // replaced or locked.
    makeUnopenable(c.name, way);
    CliResult result = runKuvCommand(withImages(c.options));
    EXPECT_EQ(result.exitCode, 2) << c.name;
    EXPECT_EQ(result.output, kBanner + c.console);
    // expectUntouched can't be used, since in the first case in.q0 itself can no longer be read
    // back.
    EXPECT_FALSE(fileExists("out.q0")) << c.name;
  }
  // A header that can't be read is a missing one.
  ScratchFolder folder;
  // Both headers exist, but in.ipr is then made unreadable, so the height of 2 must come from
  // in.fal and no out.ipr may be made.
  writeInput({{"in.fal", "comment\r\n2 2\r\n"}});
  makeUnopenable("in.ipr", way);
  CliResult result = runKuvCommand({"in", "out"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, runConsole("in.q0", "out.q0", 2));
  EXPECT_FALSE(fileExists("out.ipr"));
}

TEST(CliHardeningTest, SocketsCantBeOpened) {
  KUV_SKIP_ON_WINDOWS("no sockets in the file system");
  expectUnopenableRefused(Unopenable::kSocket);
}

TEST(CliHardeningTest, FilesWithoutPermissionCantBeOpened) {
  KUV_SKIP_ON_WINDOWS("permissions only make a file read-only");
  // Root opens the file in spite of its permissions, so none of the expected errors would appear.
  if (runsAsRoot()) {
    GTEST_SKIP() << "root reads files without permissions";
  }
  expectUnopenableRefused(Unopenable::kNoPermission);
}

TEST(CliHardeningTest, TheWidestImage) {
  ScratchFolder folder;
  // The largest width a header may give: one row is 3 x 32767 = 98301 bytes.
  const int width = 32767;
  writeFile("o.opr", "KUV_OPERATOR\r\n0 0 0 0 1 0 0 0 0 0\r\n");
  // With a height of 1 the 3 x 3 operator has no row above or below the image, while 3 gives it
  // one row with both neighbours.
  for (int height : {1, 3}) {
    std::string pixels = randomImage(width, height, 31);
    writeImage("in", width, height, pixels);
    CliResult copy = runKuvCommand({"in", "out"});
    EXPECT_EQ(copy.exitCode, 0) << height;
    EXPECT_EQ(copy.output, runConsole("in.q0", "out.q0", height)) << height;
    EXPECT_EQ(readFile("out.q0"), pixels) << height;
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-z5", "-f"}, {"-oo", "-w", "-ah2"}}) {
      CliResult result = runKuvCommand(withImages(options));
      EXPECT_EQ(result.exitCode, 0) << options[0] << " " << height;
      // For these options the size alone is checked; the pixel values are not pinned down.
      EXPECT_EQ(readFile("out.q0").size(), pixels.size()) << options[0] << " " << height;
    }
  }
}

// Two pixels, (0, 1, 128) and (255, 16, 32), through kuv with `files` beside them.
struct HugeCase {
  std::vector<std::string> options;
  std::vector<File> files;
  std::string before;  // console lines before " => ", or the whole end of a refused run
  std::optional<std::string> output;  // the output bytes when they are pinned down
  // Rows for successful runs leave this out; refused ones give 1 or 2.
  int exitCode = 0;
};

// The length is passed because the first byte is zero and would otherwise end the string at once.
const std::string kTwoPixels = std::string("\x00\x01\x80\xff\x10\x20", 6);

std::string repeated(const std::string& token, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += token + (i % 16 == 15 ? "\r\n" : " ");
  }
  return text;
}

void expectHugeCase(const HugeCase& c) {
  ScratchFolder folder;
  writeImage("in", 2, 1, kTwoPixels);
  for (const File& file : c.files) {
    writeFile(file.name, file.bytes);
  }
  // A case without options is labelled by its first file, so a row needs at least one option or
  // one file.
  const std::string label = c.options.empty() ? c.files[0].bytes : c.options[0];
  CliResult result = runKuvCommand(withImages(c.options));
  EXPECT_EQ(result.exitCode, c.exitCode) << label;
  // For a refused run, "before" holds everything after the banner, and no output may exist. For a
  // successful one it is handed to runConsole as the lines shown ahead of the image names.
  if (c.exitCode != 0) {
    EXPECT_EQ(result.output, kBanner + c.before) << label;
    EXPECT_FALSE(fileExists("out.q0")) << label;
    return;
  }
  // The input is one row high, and the header case 65537 $10001 also comes down to a height of 1.
  const int height = 1;
  EXPECT_EQ(result.output, runConsole("in.q0", "out.q0", height, c.before)) << label;
  std::string output = readFile("out.q0");
  if (c.output) {
    EXPECT_EQ(output, *c.output) << label;
  } else {
    EXPECT_EQ(output.size(), kTwoPixels.size()) << label;
  }
}

std::string misuse(const std::string& text) {
  return "\a error: Misuse of option -" + text + "\r\n" + testData("help/usage-shift-jis.txt");
}

TEST(CliHardeningTest, HugeOptionValues) {
  // The sample that is 0 stays 0, and the other five, 1 included, end at the top value of 255.
  const std::string bytes00ff = std::string("\x00\xff\xff\xff\xff\xff", 6);
  // The values lie on both sides of what is accepted: 1.7e38 passes for -a where 1e39 is a misuse,
  // and -ch takes -3e9 but not 3.1e9. Accepted values must end at 0 or 255 instead of wrapping;
  // where rounding could matter, only the size is checked.
  const HugeCase cases[] = {
      {{"-a1.7e38"}, {}, "", bytes00ff},
      {{"-g1.7e38"}, {}, "", bytes00ff},
      {{"-b-1.7e38"}, {}, "", std::string(6, '\0')},
      {{"-g1e-38"}, {}, "", std::string("\x00\x00\x00\xff\x00\x00", 6)},
      {{"-ah1.7e38", "-bh-1.7e38", "-qh256"}, {}, "", std::nullopt},
      {{"-ch-3e9", "-bh1.7e38"}, {}, "", std::nullopt},
      {{"-a1e39"}, {}, misuse("a"), std::nullopt, 1},
      {{"-bs-1e39"}, {}, misuse("bs"), std::nullopt, 1},
      {{"-q99999999999"}, {}, misuse("q"), std::nullopt, 1},
      {{"-q$FFFFFFFF"}, {}, misuse("q"), std::nullopt, 1},
      {{"-z2147483647"}, {}, misuse("z"), std::nullopt, 1},
      {{"-ch1e38"}, {}, misuse("ch"), std::nullopt, 1},
      {{"-ch3.1e9"}, {}, misuse("ch"), std::nullopt, 1},
  };
  for (const HugeCase& c : cases) {
    expectHugeCase(c);
  }
}

TEST(CliHardeningTest, HugeNumbersInFiles) {
  const std::string tableLine = "using RGB transform table : t.tbl\r\n";
  const std::string matrixLine = "using RGB transform matrix: m.mtx\r\n";
  const std::string matrixWarning = " warning: maybe overflow: m.mtx\r\n";
  const std::string operatorLines =
      "using mask operator: o.opr\r\n warning: maybe overflow: o.opr\r\n";
  // The 768 equal entries cover 256 values for each of three channels, so every sample comes out
  // as the same byte.
  auto table = [](const std::string& token) {
    return File{"t.tbl", "KUV_TABLE\r\n" + repeated(token, 768)};
  };
  // The first weight acts on the first channel, and the rest is the identity. With 2147483647 the
  // first samples 0 and 255 stay 0 and 255 after clamping; with -2147483648 the 255 becomes 0.
  auto matrix = [](const std::string& first) {
    return File{"m.mtx", "KUV_MATRIX\r\n" + first + " 0 0\r\n0 1 0\r\n0 0 1\r\n"};
  };
  // The fifth of the nine weights is the pixel itself, and the tenth number is the bias. The
  // limits differ: a weight of 1e9 passes, while a bias of 32767.5 is refused.
  auto centre = [](const std::string& weight, const std::string& bias) {
    return File{"o.opr", "KUV_OPERATOR\r\n0 0 0 0 " + weight + " 0 0 0 0 " + bias + "\r\n"};
  };
  // The low 8 bits of 2147483647 are 255, and those of -2147483647 are 1. 2147483648 is refused
  // although $FFFFFFFF, written in hexadecimal, is accepted.
  const HugeCase cases[] = {
      // Table numbers keep their low 8 bits, however large.
      {{"-tt"}, {table("2147483647")}, tableLine, std::string(6, '\xff')},
      {{"-tt"}, {table("$FFFFFFFF")}, tableLine, std::string(6, '\xff')},
      {{"-tt"}, {table("-2147483647")}, tableLine, std::string(6, '\x01')},
      {{"-tt"}, {table("2147483648")}, "\a error: Invalid t.tbl\r\n", std::nullopt, 2},
      // Weights are kept whole up to 32 bits; the sums do not wrap.
      {{"-mm"}, {matrix("2147483647")}, matrixLine + matrixWarning, kTwoPixels},
      {{"-mm"},
       {matrix("-2147483648")},
       matrixLine + matrixWarning,
       std::string("\x00\x01\x80\x00\x10\x20", 6)},
      {{"-mm"}, {matrix("2147483648")}, "\a error: Invalid m.mtx\r\n", std::nullopt, 2},
      {{"-mm"}, {matrix("1e38")}, "\a error: Invalid m.mtx\r\n", std::nullopt, 2},
      {{"-oo"}, {centre("1e9", "-32767")}, operatorLines, std::nullopt},
      {{"-oo"}, {centre("2147483648", "0")}, "\a error: Invalid o.opr\r\n", std::nullopt, 2},
      {{"-oo"}, {centre("1", "32767.5")}, "\a error: Invalid o.opr\r\n", std::nullopt, 2},
      {{"-oo"}, {centre("1", "1e38")}, "\a error: Invalid o.opr\r\n", std::nullopt, 2},
      // Header numbers keep their low 16 bits: 65537 is a width of 1.
      {{}, {{"in.ipr", "65537 $10001\r\n"}}, "", kTwoPixels.substr(0, 3)},
  };
  for (const HugeCase& c : cases) {
    expectHugeCase(c);
  }
  // Cutting to 16 bits does not rescue these: 2147483647 and $FFFF both leave FFFF, which is no
  // valid width, and 99999999999 does not fit in 32 bits at all.
  for (const char* header :
       {"99999999999 1", "2147483647 1", "$FFFF 1", "0 1", "-32767 1", "1 -1"}) {
    expectHugeCase({{}, {{"in.ipr", header}}, "\a error: Invalid in.ipr\r\n", std::nullopt, 2});
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test has its own #if, because a compiler without __has_feature could not parse the
// call in a combined condition.
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The limit is in kilobytes and is set in the shell, so the test process keeps its own. exec puts
// kuv in the shell's place, so the exit code is the program's. Both names go into the script
// unquoted and must be plain words.
CliResult runWithMemoryLimit(int kilobytes, const std::string& in, const std::string& out) {
  const std::string script =
      "ulimit -v " + std::to_string(kilobytes) + " && exec " + kuvBinary() + " " + in + " " + out;
  return runCommand({"/bin/sh", "-c", script});
}

// Under a falling address-space limit a 32,767-pixel line no longer fits while a 1-pixel run
// still works: that run must end with exit 203 and its one message, never crash.
TEST(CliHardeningTest, OutOfMemoryIsExit203) {
  KUV_SKIP_ON_WINDOWS("no address-space limit for a child (ulimit)");
  if (kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
  }
  ScratchFolder folder;
  writeImage("small", 1, 1, "abc");
  writeImage("wide", 32767, 1, std::string(std::size_t{3} * 32767, '\x40'));
  int outOfMemory = 0;
  int successes = 0;
  // The limit rises by 64 kilobytes, less than the 98301 bytes of the wide row, so the gap between
  // the two images' needs is not easily stepped over. Four successes end the loop early.
  for (int limit = 2048; limit <= 65536 && successes < 4; limit += 64) {
    // Below the limit at which the program runs at all nothing can be promised.
    if (runWithMemoryLimit(limit, "small", "small_out").exitCode != 0) {
      continue;
    }
    CliResult result = runWithMemoryLimit(limit, "wide", "wide_out");
    if (result.exitCode == 203) {
      ++outOfMemory;
      EXPECT_EQ(result.output, kBanner + "\a error: Not enough memory\r\n") << limit;
      // The rounds share one folder, so this also fails if memory runs out at a higher limit after
      // a lower one has worked.
      EXPECT_FALSE(fileExists("wide_out.q0")) << limit;
    } else {
      ++successes;
      // A crash or any other exit code lands here as well and fails the comparison with 0.
      EXPECT_EQ(result.exitCode, 0) << limit << ": " << result.output << result.errors;
      EXPECT_EQ(result.output, runConsole("wide.q0", "wide_out.q0", 1)) << limit;
    }
  }
  // Both outcomes must occur, or the loop has not crossed the point where the wide image starts to
  // fit.
  EXPECT_GT(outOfMemory, 0);
  EXPECT_GT(successes, 0);
}

}  // namespace
}  // namespace kuv

namespace kuv {
namespace {

// A procedure file may put a NUL byte into a word; no file on this host has such
// a name, so it must never open or create the shorter name before the NUL.
TEST(CliHardeningTest, NamesHoldingANulByteNameNoFile) {
  ScratchFolder folder;
  writeImage("in", 2, 1, "abcdef");
  // The length of 41 keeps the text beyond the NUL bytes. Procedure words are read in reverse, so
  // OUT reads "in" and writes the odd name, while IN has the odd name as its input.
  writeFile("KUV.PRC", std::string("OUT x\0y.q0 in\r\nIN out x\0y\r\nTABLE -tin\0z\r\n", 41));
  CliResult output = runKuvCommand({"-pOUT"});
  EXPECT_EQ(output.exitCode, 2);
  // The end alone is compared, because the expanded procedure is printed before the error.
  EXPECT_TRUE(output.output.ends_with(errorLine(std::string("Can't write x\0y.q0", 18))));
  CliResult input = runKuvCommand({"-pIN"});
  EXPECT_EQ(input.exitCode, 2);
  EXPECT_TRUE(input.output.ends_with(errorLine(std::string("Can't open x\0y.q0", 17))));
  writeFile("in", "KUV_TABLE\r\n");  // what the shorter name would find
  CliResult table = runKuvCommand({"-pTABLE", "in", "out"});
  EXPECT_EQ(table.exitCode, 2);
  EXPECT_TRUE(table.output.ends_with(errorLine(std::string("Can't open in\0z.tbl", 19))));
  // Cut at its NUL, the output name of the first run would have created this file.
  EXPECT_FALSE(fileExists("x"));
  EXPECT_FALSE(fileExists("out.q0"));
}

}  // namespace
}  // namespace kuv
