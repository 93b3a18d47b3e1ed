// The kuv binary and the file it writes: a failed, killed or concurrent run never leaves a
// fragment where a good output was, and special outputs are written where they are.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_support.h"
#include "host/child_process.h"
#include "host/test_host.h"
#include "test_support.h"

namespace kuv {
namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 32;
const std::string kOldImage = randomImage(kWidth, kHeight, 7);
const std::string kNewImage = randomImage(kWidth, kHeight, 8);

namespace fs = std::filesystem;

unsigned modeOf(const std::string& name) {
  std::error_code error;
  return static_cast<unsigned>(fs::status(name, error).permissions()) & 07777U;
}

bool isLink(const std::string& name) {
  std::error_code error;
  return fs::is_symlink(fs::symlink_status(name, error));
}

unsigned newFileMode() {
  return 0666U & ~fileCreationMask();
}

void setMode(const std::string& name, unsigned mode) {
  fs::permissions(name, static_cast<fs::perms>(mode));
}

StartedChild startKuv(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{kuvBinary()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return startChild(words);
}

// The ways a run fails after its output was begun: the input ends early, or the disk
// is full (a file-size limit: writes beyond it are refused, as on a full disk).
struct Failure {
  const char* what;
  std::vector<std::string> command;
  std::string consoleEnd;
};

std::vector<Failure> failures() {
  const std::string full = "trap '' XFSZ; ulimit -f 1; exec " + kuvBinary() + " in out";
  return {
      {"short input", {kuvBinary(), "short", "out"}, "\a error: Abnormal end of short.q0\r\n"},
      {"full disk", {"/bin/sh", "-c", full}, "\r\n\a error: Can't write out.q0\r\n"},
  };
}

void writeInputs() {
  writeImage("in", kWidth, kHeight, kNewImage);
  writeImage("short", kWidth, kHeight, kNewImage.substr(0, kNewImage.size() - 1));
}

TEST(CliOutputTest, AFailedRunKeepsTheOldOutput) {
  for (const Failure& failure : failures()) {
    ScratchFolder folder;
    writeInputs();
    writeImage("out", kWidth, kHeight, kOldImage);
    setMode("out.q0", 0604);
    const std::set<std::string> before = entriesBelowHere();
    CliResult result = runCommand(failure.command);
    EXPECT_EQ(result.exitCode, 2) << failure.what;
    EXPECT_TRUE(result.output.ends_with(failure.consoleEnd)) << failure.what << result.output;
    EXPECT_TRUE(readFile("out.q0") == kOldImage) << failure.what;
    EXPECT_EQ(readFile("out.ipr"), sizeLine(kWidth, kHeight)) << failure.what;
    EXPECT_EQ(modeOf("out.q0"), 0604u) << failure.what;
    EXPECT_EQ(entriesBelowHere(), before) << failure.what << ": a file left behind";
  }
}

// As on DOS, the lines written before the failure stay where no file was.
TEST(CliOutputTest, AFailedRunLeavesItsPartialOutputWhereThereWasNone) {
  for (const Failure& failure : failures()) {
    ScratchFolder folder;
    writeInputs();
    std::set<std::string> expected = entriesBelowHere();
    expected.insert("out.q0");
    CliResult result = runCommand(failure.command);
    EXPECT_EQ(result.exitCode, 2) << failure.what;
    EXPECT_TRUE(result.output.ends_with(failure.consoleEnd)) << failure.what << result.output;
    const std::string partial = readFile("out.q0");
    EXPECT_FALSE(partial.empty()) << failure.what;
    EXPECT_LT(partial.size(), kNewImage.size()) << failure.what;
    EXPECT_TRUE(kNewImage.starts_with(partial)) << failure.what;
    EXPECT_EQ(modeOf("out.q0"), newFileMode()) << failure.what;
    EXPECT_EQ(entriesBelowHere(), expected) << failure.what << ": a file left behind";
  }
}

// The output name as a plain file or a link, with permissions of its own: a failed run
// keeps what the name leads to, a good one replaces it there and keeps the permissions.
TEST(CliOutputTest, ASuccessfulRunReplacesWhatTheNameLeadsTo) {
  struct Case {
    const char* what;
    const char* link;    // what out.q0 links to; null: no link
    const char* target;  // the file the bytes go to
  };
  const Case cases[] = {
      {"plain file", nullptr, "out.q0"},
      {"link", "sub/real.q0", "sub/real.q0"},
      {"link to a link", "chain.q0", "sub/real.q0"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    writeInputs();
    makeFolder("sub");
    writeFile(c.target, kOldImage);
    setMode(c.target, 0640);
    if (c.link != nullptr) {
      ASSERT_TRUE(makeSymlink(c.link, "out.q0"));
      ASSERT_TRUE(makeSymlink("sub/real.q0", "chain.q0"));
    }
    std::set<std::string> expected = entriesBelowHere();
    EXPECT_EQ(runKuvCommand({"short", "out"}).exitCode, 2) << c.what;
    EXPECT_TRUE(readFile(c.target) == kOldImage) << c.what;
    CliResult result = runKuvCommand({"in", "out"});
    EXPECT_EQ(result.output, runConsole("in.q0", "out.q0", kHeight)) << c.what;
    EXPECT_TRUE(readFile(c.target) == kNewImage) << c.what;
    EXPECT_EQ(modeOf(c.target), 0640u) << c.what;
    EXPECT_EQ(isLink("out.q0"), c.link != nullptr) << c.what;
    expected.insert("out.ipr");
    EXPECT_EQ(entriesBelowHere(), expected) << c.what << ": a file left behind";
  }
}

// A header copy that fails part-way keeps the header that was there.
TEST(CliOutputTest, AFailedHeaderCopyKeepsTheOldHeader) {
  ScratchFolder folder;
  const std::string longHeader = sizeLine(kWidth, kHeight) + std::string(4000, ' ') + "\r\n";
  writeFile("in.q0", kNewImage);
  writeFile("in.ipr", longHeader);
  writeFile("out.ipr", "old header\r\n");
  // The image fits under the limit, the long header does not.
  const std::string limited = "trap '' XFSZ; ulimit -f 3; exec " + kuvBinary() + " in out";
  CliResult result = runCommand({"/bin/sh", "-c", limited});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(readFile("out.q0") == kNewImage);
  EXPECT_TRUE(readFile("out.ipr") == "old header\r\n") << readFile("out.ipr").size();
  EXPECT_EQ(entriesBelowHere(), (std::set<std::string>{"in.ipr", "in.q0", "out.ipr", "out.q0"}));
}

// Nothing to keep in a FIFO, and a folder where no new file can be made: both are written
// in place.
TEST(CliOutputTest, SpecialOutputsAreWrittenInPlace) {
  {
    ScratchFolder folder;
    writeInputs();
    ASSERT_TRUE(makeFifo("out.q0"));
    // Bounded: a FIFO replaced by a file would leave the reader waiting for ever.
    const std::string script = "timeout 20 cat out.q0 > got & " + kuvBinary() + " in out; wait";
    CliResult result = runCommand({"/bin/sh", "-c", script});
    EXPECT_EQ(result.output, runConsole("in.q0", "out.q0", kHeight));
    EXPECT_TRUE(readFile("got") == kNewImage);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status("out.q0")));
  }
  ScratchFolder folder;
  writeInputs();
  makeFolder("shut");
  writeFile("shut/out.q0", kOldImage);
  bool closed = false;
  {
    const ClosedFolder shut("shut");
    closed = shut.held();
    if (closed) {
      CliResult result = runKuvCommand({"in", "shut/out"});
      EXPECT_EQ(result.output, runConsole("in.q0", "shut/out.q0", kHeight));
      EXPECT_TRUE(readFile("shut/out.q0") == kNewImage);
    }
  }
  if (!closed) {
    GTEST_SKIP() << "this file system can't close a folder to new files (root: no immutable "
                    "folders)";
  }
}

// Killed at any moment, a run leaves the old image or the new one under the name, whole.
TEST(CliOutputTest, AKilledRunNeverLeavesAFragment) {
  ScratchFolder folder;
  constexpr int kSide = 512;
  writeImage("in", kSide, kSide, randomImage(kSide, kSide, 3));
  ASSERT_EQ(runKuvCommand({"-z5", "in", "new"}).exitCode, 0);
  const std::string newImage = readFile("new.q0");
  const std::string oldImage = randomImage(kSide, kSide, 4);
  writeFile("out.q0", oldImage);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(runKuvCommand({"-z5", "in", "timed"}).exitCode, 0);
  const auto runTime = std::chrono::steady_clock::now() - started;
  std::mt19937 random(11);
  std::uniform_int_distribution<long long> delay(0, runTime.count());
  int replaced = 0;
  for (int run = 0; run < 30; ++run) {
    const StartedChild child = startKuv({"-z5", "in", "out"});
    ASSERT_NE(child.id, -1);
    std::this_thread::sleep_for(std::chrono::steady_clock::duration(delay(random)));
    killChild(child);
    waitForChild(child);
    const std::string now = readFile("out.q0");
    EXPECT_TRUE(now == oldImage || now == newImage) << "run " << run << ": " << now.size();
    replaced += now == newImage ? 1 : 0;
    if (now != oldImage) {
      writeFile("out.q0", oldImage);
    }
  }
  // Both ends were reached, so the kills did fall inside the runs.
  EXPECT_LT(replaced, 30);
}

// Two runs writing one name at once: one of the two images, whole, and nothing else left.
TEST(CliOutputTest, ConcurrentRunsLeaveOneWholeImage) {
  ScratchFolder folder;
  constexpr int kSide = 512;
  const std::string first = randomImage(kSide, kSide, 5);
  const std::string second = randomImage(kSide, kSide, 6);
  writeImage("a", kSide, kSide, first);
  writeImage("b", kSide, kSide, second);
  writeFile("out.q0", kOldImage);
  const std::set<std::string> expected = {"a.ipr", "a.q0", "b.ipr", "b.q0", "out.ipr", "out.q0"};
  for (int round = 0; round < 5; ++round) {
    const StartedChild one = startKuv({"a", "out"});
    const StartedChild other = startKuv({"b", "out"});
    ASSERT_NE(one.id, -1);
    ASSERT_NE(other.id, -1);
    EXPECT_EQ(waitForChild(one), 0);
    EXPECT_EQ(waitForChild(other), 0);
    const std::string now = readFile("out.q0");
    EXPECT_TRUE(now == first || now == second) << "round " << round << ": a mixed image";
    EXPECT_EQ(entriesBelowHere(), expected) << "round " << round;
  }
}

}  // namespace
}  // namespace kuv
