// The kuv binary end to end: the word loop, the checks, the stream and its console.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "cli_support.h"
#include "test_support.h"

namespace kuv {
namespace {

TEST(CliTest, UsageErrorsShowTheJapaneseHelp) {
  ScratchFolder folder;
  const std::string help = testData("help/usage-shift-jis.txt");
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  // No words at all give the help without an error line. An option alone, such as "-a1.5", does
  // not count as a filename, so it fails as "pic" by itself does.
  const Case cases[] = {
      {{}, ""},
      {{"pic"}, "\a error: No filename(s)\r\n"},
      {{"-a1.5"}, "\a error: No filename(s)\r\n"},
      {{"a", "b", "c"}, "\a error: Too many filenames\r\n"},
  };
  for (const Case& c : cases) {
    CliResult result = runKuvCommand(c.words);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, kBanner + c.error + help) << c.error;
    EXPECT_EQ(result.errors, "");
  }
}

TEST(CliTest, CommandLineErrorsWithoutHelp) {
  ScratchFolder folder;
  // All 41 words are options and no filename follows, yet the error expected is the one about
  // options, and the help is not printed after it.
  std::vector<std::string> many(41, "-f");
  CliResult tooMany = runKuvCommand(many);
  EXPECT_EQ(tooMany.exitCode, 1);
  EXPECT_EQ(tooMany.output, kBanner + "\a error: Too many options\r\n");
  // The conflict is found before any file is opened, even missing ones.
  CliResult conflict = runKuvCommand({"-ox", "-z5", "none", "other"});
  EXPECT_EQ(conflict.exitCode, 1);
  EXPECT_EQ(conflict.output, kBanner + "\a error: Can't use -o and -z at once\r\n");
}

// A slope whose last byte spoils it: that byte counts up to the 4095th and is cut off after.
TEST(CliTest, WordsAreCutToTheirFirst4095Bytes) {
  ScratchFolder folder;
  const std::string misuse =
      "\a error: Misuse of option -a\r\n" + testData("help/usage-shift-jis.txt");
  // A Windows command line holds 32767 characters.
  const std::size_t longest = kWindowsHost ? 32000 : 100000;
  for (std::size_t length :
       {std::size_t{4094}, std::size_t{4095}, std::size_t{4096}, std::size_t{4097}, longest}) {
    // "-a1." and "x" take 5 bytes, so the zeros fill the rest: 4089 of them for a length of 4094.
    // At 4096 the "x" is the byte cut off, which leaves a valid slope.
    const std::string word = "-a1." + std::string(length - 5, '0') + "x";
    CliResult result = runKuvCommand({word, "none", "other"});
    // The missing file "none" tells the two outcomes apart. With the "x" kept, the option is
    // refused with code 1 and the help; with it cut, the run gets as far as opening none.q0 and
    // ends with code 2.
    const bool kept = length <= 4095;
    EXPECT_EQ(result.exitCode, kept ? 1 : 2) << length;
    EXPECT_EQ(result.output, kBanner + (kept ? misuse : "\a error: Can't open none.q0\r\n"))
        << length;
  }
}

TEST(CliTest, FileChecksInOrder) {
  ScratchFolder folder;
  // A folder under the completed name exists but can't be opened as an image, so it must give the
  // same error as a missing file.
  makeFolder("folder.q0");
  writeImage("pic", 2, 2, std::string(12, 'x'));
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  // The output may not be the input or either of its companions, and pic.fal is refused even
  // though it does not exist. For "./pic" the message still spells the name as the input does.
  const Case cases[] = {
      {{"none", "none"}, "Can't open none.q0"},  // the open comes before the overwrite test
      {{"folder", "out"}, "Can't open folder.q0"},
      {{"pic", "pic.q0"}, "Can't overwrite pic.q0"},
      {{"pic", "./pic"}, "Can't overwrite pic.q0"},
      {{"pic", "pic.ipr"}, "Can't overwrite pic.ipr"},
      {{"pic", "pic.fal"}, "Can't overwrite pic.fal"},
  };
  for (const Case& c : cases) {
    CliResult result = runKuvCommand(c.words);
    EXPECT_EQ(result.exitCode, 2) << c.error;
    EXPECT_EQ(result.output, kBanner + "\a error: " + c.error + "\r\n");
  }
  // The refusal must come before anything is written: the 12 pixel bytes and the header are as
  // they were, and no pic.fal has appeared.
  EXPECT_EQ(readFile("pic.q0"), std::string(12, 'x'));
  EXPECT_EQ(readFile("pic.ipr"), "2 2\r\n");
  EXPECT_FALSE(fileExists("pic.fal"));
}

TEST(CliTest, LinksToTheInputAreTheInput) {
  KUV_SKIP_ON_WINDOWS("symlinks need a privilege");
  ScratchFolder folder;
  writeImage("pic", 2, 2, std::string(12, 'x'));
  ASSERT_TRUE(makeSymlink("pic.q0", "soft.q0"));
  ASSERT_TRUE(makeHardLink("pic.q0", "hard.q0"));
  // The output word "head" is completed to head.q0, which leads to the input's header instead of
  // its pixels.
  ASSERT_TRUE(makeSymlink("pic.ipr", "head.q0"));
  for (const char* name : {"soft", "hard"}) {
    CliResult result = runKuvCommand({"pic", std::string(name)});
    EXPECT_EQ(result.exitCode, 2);
    // The message names the input's file, not the link given on the command line.
    EXPECT_EQ(result.output, kBanner + "\a error: Can't overwrite pic.q0\r\n") << name;
  }
  CliResult header = runKuvCommand({"pic", "head"});
  EXPECT_EQ(header.exitCode, 2);
  EXPECT_EQ(header.output, kBanner + "\a error: Can't overwrite pic.ipr\r\n");
  EXPECT_EQ(readFile("pic.q0"), std::string(12, 'x'));
  EXPECT_EQ(readFile("pic.ipr"), "2 2\r\n");
}

TEST(CliTest, DefaultRunCopiesEveryWidthExactly) {
  ScratchFolder folder;
  // The rounds share one folder and overwrite out.q0. Each width gives a file of another size, so
  // an output left from the round before can't pass. The widest line is 9001 x 3 = 27003 bytes.
  for (int width : {1, 2, 3, 5, 17, 641, 4096, 4097, 9001}) {
    const int height = 3;
    std::string pixels = randomImage(width, height, static_cast<unsigned>(width));
    writeImage("in", width, height, pixels);
    CliResult result = runKuvCommand({"in", "out"});
    EXPECT_EQ(result.exitCode, 0) << width;
    EXPECT_EQ(result.output, runConsole("in.q0", "out.q0", height)) << width;
    EXPECT_EQ(readFile("out.q0"), pixels) << width;
  }
}

TEST(CliTest, ProgressCountsForShortImages) {
  ScratchFolder folder;
  for (int height : {1, 2, 3, 7}) {
    // With one seed and width, each image begins with the bytes of the shorter one before it, so a
    // stale output differs in its length.
    std::string pixels = randomImage(4, height, 7);
    writeImage("in", 4, height, pixels);
    CliResult result = runKuvCommand({"in", "out"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, runConsole("in.q0", "out.q0", height)) << height;
    EXPECT_EQ(readFile("out.q0"), pixels);
  }
}

TEST(CliTest, NamesAreCompletedAndOptionsMayComeAnywhere) {
  ScratchFolder folder;
  std::string pixels = randomImage(2, 2, 3);
  writeImage("pic", 2, 2, pixels);
  // A trailing dot is replaced by the default extension, while ".raw" is kept for the pixels; the
  // header copy then takes the name out.ipr.
  CliResult dotted = runKuvCommand({"pic.", "out.raw"});
  EXPECT_EQ(dotted.output, runConsole("pic.q0", "out.raw", 2));
  EXPECT_EQ(readFile("out.raw"), pixels);
  EXPECT_EQ(readFile("out.ipr"), "2 2\r\n");
  // A word beginning with "/" is an absolute path here.
  std::string absolute = folder.path() + "/pic";
  // The option stands after both filenames here and must still be read as an option.
  CliResult slash = runKuvCommand({absolute, "abs", "-w"});
  EXPECT_EQ(slash.exitCode, 0);
  EXPECT_EQ(slash.output, runConsole(absolute + ".q0", "abs.q0", 2));
}

TEST(CliTest, WithoutAHeaderTheSizeIsAssumed) {
  ScratchFolder folder;
  std::string pixels = randomImage(640, 400, 11);
  // The pixels are written without a header, 640 x 400 x 3 = 768000 bytes, to match the size that
  // the run assumes.
  writeFile("big.q0", pixels);
  CliResult result = runKuvCommand({"big", "out"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, runConsole("big.q0", "out.q0", 400, "assume Q0 size: 640 X 400\r\n"));
  EXPECT_EQ(readFile("out.q0"), pixels);
  // With no companion files beside the input, none may be made beside the output.
  EXPECT_FALSE(fileExists("out.ipr"));
  EXPECT_FALSE(fileExists("out.fal"));
}

TEST(CliTest, ShortInputKeepsTheLinesComposedBeforeIt) {
  ScratchFolder folder;
  const int width = 3;
  const int height = 5;
  std::string pixels = randomImage(width, height, 5);
  // One byte short: 44 of 45, so the first four lines are complete and just the fifth is cut.
  writeImage("in", width, height, pixels.substr(0, pixels.size() - 1));
  CliResult result = runKuvCommand({"in", "out"});
  EXPECT_EQ(result.exitCode, 2);
  // The counts stop at 1: the error takes the place of the 0 and of "done ...".
  EXPECT_EQ(result.output, kBanner +
                               "in.q0 => out.q0\r\n   5 line(s) left\r   3 line(s) left\r"
                               "   2 line(s) left\r   1 line(s) left\r"
                               "\a error: Abnormal end of in.q0\r\n");
  EXPECT_EQ(readFile("out.q0"),
            pixels.substr(0, static_cast<std::size_t>((height - 2) * width * 3)));
  EXPECT_FALSE(fileExists("out.ipr"));
  // Over a good output the failed run keeps it, and leaves nothing beside it.
  writeFile("out.q0", "good");
  // Taken after "good" is written, so the set already holds out.q0 and any extra name found later
  // comes from the failed run.
  const std::set<std::string> before = entriesBelowHere();
  EXPECT_EQ(runKuvCommand({"in", "out"}).exitCode, 2);
  EXPECT_EQ(readFile("out.q0"), "good");
  EXPECT_EQ(entriesBelowHere(), before);
}

TEST(CliTest, ExtraInputIsIgnored) {
  ScratchFolder folder;
  std::string pixels = randomImage(4, 2, 9);
  // The header says 4 x 2, so the run needs 24 bytes; the 7 after them must neither fail it nor
  // reach the output.
  writeImage("in", 4, 2, pixels + "surplus");
  CliResult result = runKuvCommand({"in", "out"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(readFile("out.q0"), pixels);
}

TEST(CliTest, AFullDiskIsAWriteError) {
  KUV_SKIP_ON_WINDOWS("no /dev/full");
  ScratchFolder folder;
  writeImage("in", 4, 2, randomImage(4, 2, 1));
  // Writes to /dev/full fail as on a disk without space, and the link gives it a name that the
  // word "full" is completed to.
  ASSERT_TRUE(makeSymlink("/dev/full", "full.q0"));
  CliResult result = runKuvCommand({"in", "full"});
  EXPECT_EQ(result.exitCode, 2);
  // Just the end of the console is compared, so the test does not depend on how much was printed
  // before the write failed.
  EXPECT_TRUE(result.output.ends_with("\r\n\a error: Can't write full.q0\r\n")) << result.output;
}

}  // namespace
}  // namespace kuv
