// A collection made on DOS (upper-case 8 + 3 names, CR LF, Ctrl-Z) run by the names its
// procedures and users typed, against the same run on a copy renamed to those names.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli_support.h"
#include "test_support.h"

namespace kuv {
namespace {

constexpr int kWidth = 6;
constexpr int kHeight = 4;

// KUV_TABLE with every entry moved by `shift` (clamped), CR LF lines, a Ctrl-Z after.
std::string shiftedTable(int shift) {
  std::string text = "KUV_TABLE\r\n";
  for (int copy = 0; copy < 3; ++copy) {
    for (int i = 0; i < 256; ++i) {
      text += std::to_string(std::clamp(i + shift, 0, 255)) + (i % 16 == 15 ? "\r\n" : " ");
    }
  }
  return text + "\x1A";
}

struct StoredFile {
  std::string dosName;  // as DOS stored it
  std::string asked;    // the name the program asks for on this host
  std::string bytes;
};

const std::string kLibraryHeader = "; library written on DOS\r\n";
const std::string kLibraryBody =
    "\r\nKUV_MATRIX\r\n1 0 0\r\n0 1.25 0\r\n0 0 0.9\r\n\x1A"
    "after the end mark";

// Procedures name a table, an HSV table by a long name DOS cut to 8, a matrix in a
// sub-folder written with "\", an operator, and an HSV matrix from a library section.
const std::vector<StoredFile> kCollection = {
    {"PHOTO.Q0", "photo.q0", randomImage(kWidth, kHeight, 14)},
    {"PHOTO.IPR", "photo.ipr", "6 4\r\n\x1A"},
    {"PHOTO.FAL", "photo.fal", "first line, skipped\r\n6 4\r\ncomment\r\n"},
    {"KUV.PRC", "KUV.PRC",
     "WARM -twarm -as1.1\r\nLOOK -mLOOKS\\sepia -upastel_soft\r\nEDGE -olaplace "
     "-nvivid_colours\r\n\x1A"},
    {"WARM.TBL", "warm.tbl", shiftedTable(12)},
    {"PASTEL_S.TBL", "pastel_soft.tbl", shiftedTable(-20)},
    {"LOOKS/SEPIA.MTX", "LOOKS\\sepia.mtx",
     "KUV_MATRIX\r\n0.393 0.769 0.189\r\n0.349 0.686 0.168\r\n0.272 0.534 0.131\r\n"},
    {"LAPLACE.OPR", "laplace.opr", "KUV_OPERATOR\r\n0 -1 0\r\n-1 5 -1\r\n0 -1 0\r\n0\r\n\x1A"},
};
const std::vector<std::string> kWords = {"-pwarm", "-plook", "-pedge", "photo", "out"};
const std::vector<std::string> kOutputs = {"out.q0", "out.ipr", "out.fal"};

struct RunSeen {
  CliResult result;
  std::vector<std::string> outputs;
};

RunSeen runOn(bool dosNames) {
  ScratchFolder folder;
  makeFolder("LOOKS");
  for (const StoredFile& file : kCollection) {
    writeFile(dosNames ? file.dosName : file.asked, file.bytes);
  }
  writeFile("KUV.GTH",
            kLibraryHeader + (dosNames ? "VIVID_CO.MTX" : "vivid_colours.mtx") + kLibraryBody);
  RunSeen seen{runKuvCommand(kWords, {"PATH="}), {}};
  for (const std::string& output : kOutputs) {
    seen.outputs.push_back(readFile(output));
  }
  return seen;
}

TEST(CliDosNamesTest, DosCollectionRunsAsItsRenamedCopy) {
  KUV_SKIP_ON_WINDOWS("the file system finds a name in any case itself, and it shows as typed");
  const RunSeen renamed = runOn(false);
  ASSERT_EQ(renamed.result.exitCode, 0) << renamed.result.output;
  const RunSeen dos = runOn(true);
  // The console names each file as it was opened; everything else is the same.
  std::string expected = renamed.result.output;
  for (const StoredFile& file : kCollection) {
    for (std::size_t at = expected.find(file.asked); at != std::string::npos;
         at = expected.find(file.asked, at + file.dosName.size())) {
      expected.replace(at, file.asked.size(), file.dosName);
    }
  }
  EXPECT_EQ(dos.result.exitCode, 0);
  EXPECT_EQ(dos.result.output, expected);
  EXPECT_NE(expected.find("using RGB transform matrix: LOOKS/SEPIA.MTX\r\n"), std::string::npos);
  EXPECT_NE(expected.find("using HSV transform matrix: vivid_colours.mtx\r\n"), std::string::npos);
  EXPECT_EQ(dos.outputs, renamed.outputs);
  EXPECT_EQ(dos.outputs[1], "6 4\r\n");
}

// The output may not be the input found, nor be named like its headers in any case.
TEST(CliDosNamesTest, OutputsAreCheckedAgainstTheFilesFound) {
  KUV_SKIP_ON_WINDOWS("the file system finds a name in any case itself, and it shows as typed");
  struct Case {
    std::vector<std::string> words;
    const char* refused;
  };
  const Case cases[] = {
      {{"photo", "PHOTO.Q0"}, "PHOTO.Q0"},   {{"photo", "photo"}, "PHOTO.Q0"},
      {{"photo", "photo.ipr"}, "PHOTO.IPR"}, {{"PHOTO", "PHOTO.IPR"}, "PHOTO.IPR"},
      {{"PHOTO", "photo.FAL"}, "PHOTO.fal"}, {{"Photo", "photo.FAL"}, "PHOTO.fal"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    writeFile("PHOTO.Q0", "image");
    writeFile("PHOTO.IPR", "1 1\r\n");
    CliResult result = runKuvCommand(c.words);
    EXPECT_EQ(result.exitCode, 2) << c.words[1];
    EXPECT_EQ(result.output, kBanner + "\a error: Can't overwrite " + c.refused + "\r\n")
        << c.words[1];
    EXPECT_EQ(readFile("PHOTO.Q0"), "image");
    EXPECT_EQ(readFile("PHOTO.IPR"), "1 1\r\n");
  }
}

// A new file named like the input's header, in another spelling of its folder or in another
// case, would be taken for that header by every later run.
TEST(CliDosNamesTest, OutputSpelledAnotherWayIsStillTheInputsHeader) {
  KUV_SKIP_ON_WINDOWS("the file system finds a name in any case itself, and it shows as typed");
  struct Case {
    std::string output;  // "$" stands for the current folder's absolute path
    const char* refused;
  };
  const Case cases[] = {
      {"./PHOTO.ipr", "PHOTO.IPR"},
      {"$/photo.IPR", "PHOTO.IPR"},
      {"LOOKS/../photo.Ipr", "PHOTO.IPR"},
      {"./photo.fal", "PHOTO.fal"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    writeFile("PHOTO.Q0", "image");
    writeFile("PHOTO.IPR", "1 1\r\n");
    makeFolder("LOOKS");
    const std::set<std::string> before = entriesBelowHere();
    const std::string output = c.output[0] == '$' ? folder.path() + c.output.substr(1) : c.output;
    CliResult result = runKuvCommand({"photo", output});
    EXPECT_EQ(result.exitCode, 2) << output;
    EXPECT_EQ(result.output, kBanner + "\a error: Can't overwrite " + c.refused + "\r\n") << output;
    EXPECT_EQ(entriesBelowHere(), before) << output;
  }
  // A folder is no header: the name built for the header is refused all the same.
  ScratchFolder folder;
  writeImage("in", 1, 1, "abc");
  makeFolder("in.fal");
  CliResult result = runKuvCommand({"in", "./in.fal"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.output, kBanner + "\a error: Can't overwrite in.fal\r\n");
}

// The input found as PHOTO.Q0 for "PHOTO.Q0" or "photo": a case twin beside it would be the
// file that every later "kuv photo" reads.
TEST(CliDosNamesTest, CaseTwinOfTheInputIsRefused) {
  KUV_SKIP_ON_WINDOWS("the file system finds a name in any case itself, and it shows as typed");
  const std::vector<std::vector<std::string>> cases = {
      {"PHOTO.Q0", "photo"}, {"PHOTO", "photo.Q0"}, {"photo", "./photo.Q0"}, {"photo.q0", "Photo"}};
  for (const std::vector<std::string>& words : cases) {
    ScratchFolder folder;
    writeFile("PHOTO.Q0", "image");
    writeFile("PHOTO.IPR", "1 1\r\n");
    CliResult result = runKuvCommand(words);
    EXPECT_EQ(result.exitCode, 2) << words[0] << " " << words[1];
    EXPECT_EQ(result.output, kBanner + "\a error: Can't overwrite PHOTO.Q0\r\n")
        << words[0] << " " << words[1];
    EXPECT_EQ(entriesBelowHere(), (std::set<std::string>{"PHOTO.IPR", "PHOTO.Q0"}))
        << words[0] << " " << words[1];
  }
}

// The input given as pic.ipr is found as PIC.IPR, which is also its own header: the copy of
// that header beside the output pic.Q0 would be a new pic.ipr, the name the user gave.
TEST(CliDosNamesTest, HeaderCopySparesTheCompletedInputName) {
  KUV_SKIP_ON_WINDOWS("the file system finds a name in any case itself, and it shows as typed");
  ScratchFolder folder;
  writeFile("PIC.IPR", "1 1\r\n");
  CliResult result = runKuvCommand({"pic.ipr", "pic.Q0"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output, runConsole("PIC.IPR", "pic.Q0", 1));
  EXPECT_EQ(readFile("pic.Q0"), "1 1");
  EXPECT_EQ(entriesBelowHere(), (std::set<std::string>{"PIC.IPR", "pic.Q0"}));
}

TEST(CliDosNamesTest, HeaderCopyNeverWritesOverAHeaderFound) {
  KUV_SKIP_ON_WINDOWS("the file system finds a name in any case itself, and it shows as typed");
  ScratchFolder folder;
  writeFile("PHOTO.Q0", "abcdef");
  writeFile("photo.ipr", "2 1\r\nfound in lower case\r\n\x1A");
  CliResult result = runKuvCommand({"PHOTO", "photo.raw"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, runConsole("PHOTO.Q0", "photo.raw", 1));
  EXPECT_EQ(readFile("photo.raw"), "abcdef");
  EXPECT_EQ(readFile("photo.ipr"), "2 1\r\nfound in lower case\r\n\x1A");
}

}  // namespace
}  // namespace kuv
