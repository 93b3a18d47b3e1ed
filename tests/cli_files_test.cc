// The kuv binary end to end with its support files: help, procedures, headers, the search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"
#include "test_support.h"

namespace kuv {
namespace {

// Runs the kuv binary in scratch folders and compares its exit code, console bytes and output
// files with what is expected. Each test first writes the images, procedures, tables or headers it
// needs, then starts the program with a list of words and sometimes a PATH or KUVPATH. Exit code 1
// goes with help, listings and wrong words, 2 with files that can't be used, and 0 with a finished
// image.
const std::string kIdentityTable = [] {
  std::string text = "KUV_TABLE\r\n";
  // Three runs of 0 to 255 make 768 entries, each equal to its own index, so the table leaves
  // pixels as they are.
  for (int copy = 0; copy < 3; ++copy) {
    for (int i = 0; i < 256; ++i) {
      text += std::to_string(i) + (i % 16 == 15 ? "\r\n" : " ");
    }
  }
  return text;
}();

// The file "none" does not exist, yet no open error appears: the help comes before any file is
// looked for.
TEST(CliHelpTest, EnglishHelpAnywhereEndsTheRun) {
  ScratchFolder folder;
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"-e"}, {"none", "other", "-english"}}) {
    CliResult result = runKuvCommand(words);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, kBanner + testData("help/english.txt"));
  }
}

TEST(CliHelpTest, MisuseAndUnknownOptions) {
  ScratchFolder folder;
  const std::string help = testData("help/usage-shift-jis.txt");
  struct Case {
    const char* word;
    const char* error;
  };
  // The message repeats the option's letters as typed but not its value, so -aR0.5x is reported as
  // -aR. The missing input plays no part, since the words are checked first.
  const Case cases[] = {
      {"-ar", "Misuse of option -ar"},    {"-aR0.5x", "Misuse of option -aR"},
      {"-q65538", "Misuse of option -q"}, {"-gh2", "Misuse of option -g"},
      {"-w1", "Misuse of option -w"},     {"-x", "Unknown option -x"},
      {"--", "Unknown option --"},        {"-", "Unknown option -"},
      {"--help", "Unknown option --"},  // kuv(1) promises this: no --help of its own
  };
  for (const Case& c : cases) {
    CliResult result = runKuvCommand({"in", c.word, "out"});
    EXPECT_EQ(result.exitCode, 1) << c.word;
    EXPECT_EQ(result.output, kBanner + "\a error: " + c.error + "\r\n" + help) << c.word;
  }
}

TEST(CliProcedureTest, ProceduresExpandIntoTheWords) {
  ScratchFolder folder;
  writeImage("b", 2, 1, std::string(6, '\x40'));
  writeFile("KUV.PRC", "PASTEL -as0.8 -bs10\r\nNAMES a b\r\nLOOP -pLOOP\r\n");
  // The procedure can supply the file names; its words are read in reverse.
  CliResult names = runKuvCommand({"-pNames"});
  EXPECT_EQ(names.exitCode, 0);
  // The 10 is the length of "Names: a b". The echo keeps the typed spelling although the file says
  // NAMES.
  EXPECT_EQ(names.output.substr(0, kBanner.size() + 10), kBanner + "Names: a b");
  EXPECT_NE(names.output.find("b.q0 => a.q0"), std::string::npos);

  // LOOP expands to itself, so the run has to end through the limit on options instead of going on
  // forever.
  CliResult loop = runKuvCommand({"-pLOOP", "x", "y"});
  EXPECT_EQ(loop.exitCode, 1);
  EXPECT_TRUE(loop.output.ends_with("LOOP: -pLOOP\r\n\a error: Too many options\r\n"));
}

TEST(CliProcedureTest, ListingAndMissingFile) {
  ScratchFolder folder;
  CliResult missing = runKuvCommand({"-p"});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.output, kBanner + "\a error: Can't open 'KUV.PRC'\r\n");

  writeFile("KUV.PRC", "SOFT -a0.9\n# a comment\n");
  // The file's bare LF lines come out as CR LF, and its comment line is listed like a procedure.
  // The undefined name below brings the same listing after its error.
  const std::string listing = "\aKUV.PRC procedures list:\r\nSOFT -a0.9\r\n# a comment\r\n";
  CliResult list = runKuvCommand({"-p"});
  EXPECT_EQ(list.exitCode, 1);
  EXPECT_EQ(list.output, kBanner + listing);
  CliResult undefined = runKuvCommand({"-pHARD"});
  EXPECT_EQ(undefined.exitCode, 1);
  EXPECT_EQ(undefined.output, kBanner + " error: Undefined procedure: HARD\r\n" + listing);
}

TEST(CliProcedureTest, FoundAlongKuvpath) {
  ScratchFolder folder;
  makeFolder("lib");
  writeFile("lib/KUV.PRC", "SOFT -a0.9\r\n");
  writeImage("in", 1, 1, "abc");
  CliResult result = runKuvCommand({"-pSOFT", "in", "out"}, {"KUVPATH=" + folder.path() + "/lib"});
  EXPECT_EQ(result.exitCode, 0);
  // The 16 characters are the echoed line with its CR LF (13) and the "in." that starts the next
  // line.
  EXPECT_EQ(result.output.substr(kBanner.size(), 16), "SOFT: -a0.9\r\nin.");
}

TEST(CliHeaderTest, GeometryFromHeadersAndTheirCopies) {
  ScratchFolder folder;
  std::string pixels = randomImage(3, 2, 4);
  writeFile("in.q0", pixels);
  // The size is on the second line, so 1024 768 is ignored and the height is 2. The copy ends
  // before the Ctrl-Z.
  writeFile("in.fal", "1024 768\r\n3 2\r\ncomment\x1Atrailing");
  CliResult fal = runKuvCommand({"in", "out"});
  EXPECT_EQ(fal.exitCode, 0);
  EXPECT_EQ(fal.output, runConsole("in.q0", "out.q0", 2));
  EXPECT_EQ(readFile("out.fal"), "1024 768\r\n3 2\r\ncomment");
  EXPECT_FALSE(fileExists("out.ipr"));
  // The ".ipr" is read last and wins.
  writeFile("in.ipr", "1 6\n");
  // 1 x 6 and 3 x 2 are both 6 pixels, so the same image bytes fit either header and just the
  // reported height changes from 2 to 6.
  CliResult both = runKuvCommand({"in", "out"});
  EXPECT_EQ(both.output, runConsole("in.q0", "out.q0", 6));
  EXPECT_EQ(readFile("out.q0"), pixels);
  EXPECT_EQ(readFile("out.ipr"), "1 6\n");
}

TEST(CliHeaderTest, InvalidHeadersStopBeforeTheOutput) {
  ScratchFolder folder;
  writeFile("in.q0", std::string(12, 'x'));
  // In turn: no blank between the numbers, a zero height, a negative width, a width one above the
  // largest, and a missing height.
  for (const char* header : {"640x400", "3 0", "-5 2", "32768 1", "3"}) {
    writeFile("in.ipr", header);
    CliResult result = runKuvCommand({"in", "out"});
    EXPECT_EQ(result.exitCode, 2) << header;
    EXPECT_EQ(result.output, kBanner + "\a error: Invalid in.ipr\r\n") << header;
    EXPECT_FALSE(fileExists("out.q0"));
  }
}

TEST(CliHeaderTest, OutputNamedLikeAHeaderKeepsItsImage) {
  ScratchFolder folder;
  std::string pixels = randomImage(2, 2, 8);
  writeImage("in", 2, 2, pixels);
  // The header copy would normally go to out.ipr, which is the image itself here, so the copy must
  // not replace it.
  CliResult result = runKuvCommand({"in", "out.ipr"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(readFile("out.ipr"), pixels);
}

TEST(CliSearchTest, TablesFoundAlongPathOrInTheLibrary) {
  ScratchFolder folder;
  makeFolder("tables");
  makeFolder("same.tbl");  // a folder is never the file
  writeFile("tables/same.tbl", kIdentityTable);
  writeFile("tables/KUV.GTH", "library\r\nSECTION.TBL\r\n" + kIdentityTable);
  std::string pixels = randomImage(2, 2, 2);
  writeImage("in", 2, 2, pixels);
  // The folder "nowhere" is never made: the search has to pass over it and go on to "tables".
  const std::string path =
      "PATH=" + folder.path() + "/nowhere" + kListSeparator + folder.path() + "/tables";
  CliResult found = runKuvCommand({"-tsame", "in", "out"}, {path});
  EXPECT_EQ(found.exitCode, 0);
  EXPECT_EQ(found.output, runConsole("in.q0", "out.q0", 2,
                                     "using RGB transform table : " + folder.path() + "/tables" +
                                         kFolderSeparator + "same.tbl\r\n"));
  // No file section.tbl exists, so the library's SECTION.TBL supplies it, and the console shows
  // the name as asked, without a folder.
  CliResult section = runKuvCommand({"-tsection", "in", "out"}, {path});
  EXPECT_EQ(section.exitCode, 0);
  EXPECT_EQ(section.output,
            runConsole("in.q0", "out.q0", 2, "using RGB transform table : section.tbl\r\n"));
  EXPECT_EQ(readFile("out.q0"), pixels);
  CliResult missing = runKuvCommand({"-tother", "in", "gone"}, {path});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.output, kBanner + "\a error: Can't open other.tbl\r\n");
  EXPECT_FALSE(fileExists("gone.q0"));
}

TEST(CliSearchTest, ASectionRunningShortIsInvalid) {
  ScratchFolder folder;
  // After nine numbers the next line is another section's header, so the tenth number is missing
  // and the section is invalid. The same nine numbers at the end of a file of their own are
  // accepted below.
  writeFile("KUV.GTH",
            "SHORT.OPR\r\nKUV_OPERATOR\r\n0 0 0 0 1 0 0 0 0\r\nNEXT.MTX\r\nKUV_MATRIX\r\n");
  writeFile("alone.opr", "KUV_OPERATOR\r\n0 0 0 0 1 0 0 0 0\r\n");
  writeImage("in", 1, 1, "abc");
  CliResult shortSection = runKuvCommand({"-oshort", "in", "out"});
  EXPECT_EQ(shortSection.exitCode, 2);
  EXPECT_EQ(shortSection.output, kBanner + "\a error: Invalid short.opr\r\n");
  EXPECT_FALSE(fileExists("out.q0"));
  CliResult alone = runKuvCommand({"-oalone", "in", "out"});
  EXPECT_EQ(alone.exitCode, 0);
  EXPECT_NE(alone.output.find("using mask operator: alone.opr\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kuv
