// The kuv binary and the file it writes: a failed, killed or concurrent run never leaves a
// fragment where a good output was, and special outputs are written where they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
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

// What decides who may reach `name`: "owner:group mode inode".
std::string ownership(const std::string& name) {
  return runCommand({"stat", "-c", "%u:%g %a %i", name}).output;
}

// The output of a shell command line, or nullopt when it fails.
std::optional<std::string> shellOutput(const std::string& line) {
  CliResult result = runCommand({"/bin/sh", "-c", line});
  if (result.exitCode != 0) {
    return std::nullopt;
  }
  return result.output;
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

// A file of another user, or in a sticky folder, can't be replaced by a new file of the
// runner's: the replacement would change its owner or group (so who may read it), or the
// rename is refused. It is written in place, a copy of it kept until the run succeeds.
TEST(CliOutputTest, AnotherUsersFileIsWrittenInPlaceAndKeptOnFailure) {
  if (!runsAsRoot()) {
    GTEST_SKIP() << "needs a second user and group, which only root can act as";
  }
  if (!shellOutput("command -v setpriv")) {
    GTEST_SKIP() << "setpriv (util-linux) is missing";
  }
  // The runner: user 4241, its own group 4241, and 4242 beside it.
  const std::string runner = "setpriv --reuid=4241 --regid=4241 --groups=4242 ./kuv ";

  struct Case {
    const char* what;
    unsigned folderMode;
    const char* owner;  // of the old output
  };
  const Case cases[] = {
      {"another user's file, the runner in its group", 0777, "0:4242"},
      {"a sticky folder", 01777, "0:0"},
  };

  for (const Case& c : cases) {
    ScratchFolder folder;
    fs::copy_file(kuvBinary(), "kuv");  // where the runner can reach it
    writeInputs();
    for (const char* name : {".", "kuv", "in.q0", "in.ipr", "short.q0", "short.ipr"}) {
      setMode(name, 0755);
    }
    if (runCommand({"/bin/sh", "-c", runner + "-e"}).exitCode != 1) {
      GTEST_SKIP() << "the scratch folder is out of another user's reach";
    }
    makeFolder("shared");
    setMode("shared", c.folderMode);
    writeFile("shared/out.q0", kOldImage);
    ASSERT_TRUE(shellOutput(std::string("chown ") + c.owner + " shared/out.q0"));
    setMode("shared/out.q0", c.folderMode == 0777 ? 0660 : 0666);
    const std::string kept = ownership("shared/out.q0");
    std::set<std::string> expected = entriesBelowHere();
    EXPECT_EQ(runCommand({"/bin/sh", "-c", runner + "short shared/out"}).exitCode, 2) << c.what;
    EXPECT_TRUE(readFile("shared/out.q0") == kOldImage) << c.what;
    EXPECT_EQ(ownership("shared/out.q0"), kept) << c.what;
    EXPECT_EQ(entriesBelowHere(), expected) << c.what << ": a file left behind";
    CliResult result = runCommand({"/bin/sh", "-c", runner + "in shared/out"});
    EXPECT_EQ(result.output, runConsole("in.q0", "shared/out.q0", kHeight)) << c.what;
    EXPECT_TRUE(readFile("shared/out.q0") == kNewImage) << c.what;
    EXPECT_EQ(ownership("shared/out.q0"), kept) << c.what;
    expected.insert("shared/out.ipr");
    EXPECT_EQ(entriesBelowHere(), expected) << c.what << ": a file left behind";
  }
}

// Each program and the header copy replace a file with its access-control list (an entry of a
// user and a mask narrower than the group's own bits) and its user attributes kept.
TEST(CliOutputTest, AReplacementKeepsAccessListAndAttributes) {
  struct Case {
    const char* what;
    std::vector<std::string> words;
    const char* file;
  };
  std::vector<Case> cases = {
      {"kuv's image", {kuvBinary(), "in", "out"}, "out.q0"},
      {"kuv's header copy", {kuvBinary(), "in", "out"}, "out.ipr"},
  };
#ifdef Q0PNG_BINARY
  cases.push_back({"q0png's PNG", {Q0PNG_BINARY, "in", "out"}, "out.png"});
  cases.push_back({"q0png's image", {Q0PNG_BINARY, "-r", "pic", "out"}, "out.q0"});
  cases.push_back({"q0png's header", {Q0PNG_BINARY, "-r", "pic", "out"}, "out.ipr"});
#endif
  for (const Case& c : cases) {
    ScratchFolder folder;
    writeInputs();
    ASSERT_EQ(runCommand({kuvBinary(), "in", "pic"}).exitCode, 0);
#ifdef Q0PNG_BINARY
    ASSERT_EQ(runCommand({Q0PNG_BINARY, "pic", "pic"}).exitCode, 0);
#endif
    writeFile(c.file, "old bytes");
    const std::string file = c.file;
    if (!shellOutput("command -v setfacl getfacl setfattr getfattr")) {
      GTEST_SKIP() << "the Debian packages acl and attr are missing (tools/install-deps.sh)";
    }
    if (!shellOutput("setfattr -n user.kept -v yes " + file)) {
      GTEST_SKIP() << "the scratch folder's file system takes no user attributes";
    }
    if (!shellOutput("setfacl -m u:4241:rw,g::-,m::rw " + file)) {
      GTEST_SKIP() << "the scratch folder's file system takes no access-control lists";
    }
    const std::string list = "getfacl -cn " + file + "; getfattr -d -m - " + file;
    const std::optional<std::string> before = shellOutput(list);
    CliResult result = runCommand(c.words);
    EXPECT_EQ(result.exitCode, 0) << c.what << result.output;
    EXPECT_NE(readFile(c.file), "old bytes") << c.what;
    EXPECT_EQ(shellOutput(list), before) << c.what;
    for (const std::string& entry : entriesBelowHere()) {
      EXPECT_FALSE(entry.starts_with(".")) << c.what << ": " << entry << " left behind";
    }
  }
}

// A folder whose kuv reads the image "in" through a FIFO, fed from "big" (a whole image) by
// feedFifo.
constexpr int kFedSide = 512;
void writeFedInput() {
  ASSERT_TRUE(makeFifo("in.q0"));
  writeFile("in.ipr", sizeLine(kFedSide, kFedSide));
  writeFile("big", randomImage(kFedSide, kFedSide, 9));
}

// Writes the first half of "big" into the FIFO, more than a pipe holds (so that, once written,
// the run has begun its output), then runs `between`, then the rest when `rest` says so; false
// when that fails. Bounded: a run that never reads can't hold the test.
bool feedFifo(const std::string& between, bool rest) {
  const std::string half = std::to_string(kFedSide * kFedSide * 3 / 2);
  const std::string script = "exec 3>in.q0; head -c " + half + " big >&3; " + between +
                             (rest ? "; tail -c +$((" + half + " + 1)) big >&3" : "");
  const CliResult fed = runCommand({"/bin/sh", "-c", "exec timeout 20 /bin/sh -c \"$0\"", script});
  EXPECT_EQ(fed.exitCode, 0) << script;
  return fed.exitCode == 0;
}

// A run stopped at the middle of its image by a signal it can catch leaves the old output, or
// none, and nothing of its own. SIGKILL can't be caught: what it leaves says what made it and
// for which output.
TEST(CliOutputTest, AStoppedRunLeavesNothingOfItsOwn) {
  struct Case {
    const char* signal;
    bool oldOutput;
  };
  const Case cases[] = {{"INT", true},  {"TERM", true},  {"HUP", true},
                        {"INT", false}, {"TERM", false}, {"KILL", true}};
  for (const Case& c : cases) {
    ScratchFolder folder;
    writeFedInput();
    if (c.oldOutput) {
      writeFile("out.q0", kOldImage);
    }
    const std::set<std::string> expected = entriesBelowHere();
    const StartedChild child = startKuv({"in", "out"});
    ASSERT_NE(child.id, -1);
    // The run is given up to 10 s to end by the signal before the SIGKILL below, which would
    // otherwise overtake a signal still pending on a loaded machine.
    const std::string id = std::to_string(child.id);
    feedFifo(std::string("kill -") + c.signal + " " + id + "; i=0; while [ $i -lt 1000 ] && " +
                 "! grep -qs ') Z ' /proc/" + id + "/stat; do sleep 0.01; i=$((i + 1)); done",
             false);
    killChild(child);  // should the signal have been lost
    EXPECT_EQ(waitForChild(child), -1) << c.signal << ": it ended by itself";
    EXPECT_EQ(readFile("out.q0"), c.oldOutput ? kOldImage : "") << c.signal;
    std::set<std::string> now = entriesBelowHere();
    if (std::string(c.signal) == "KILL") {
      const auto left = std::find_if(now.begin(), now.end(), [](const std::string& name) {
        return name.starts_with(".out.q0.kuv-new-");
      });
      ASSERT_NE(left, now.end()) << "the file SIGKILL leaves, named for its output";
      now.erase(left);
    }
    EXPECT_EQ(now, expected) << c.signal << (c.oldOutput ? " over an old output" : "");
  }
}

// The output's folder moved, or replaced by a link, while the run went on: its name leads to
// another folder now, so nothing is put there or left in the folder the run began in.
TEST(CliOutputTest, AFolderMovedDuringTheRunKeepsItsOldOutput) {
  for (const bool linked : {false, true}) {
    ScratchFolder folder;
    writeFedInput();
    makeFolder("sub");
    makeFolder("other");
    writeFile("sub/out.q0", kOldImage);
    const StartedChild child = startKuv({"in", "sub/out"});
    ASSERT_NE(child.id, -1);
    if (!feedFifo(linked ? "mv sub moved && ln -s other sub" : "mv sub moved", true)) {
      killChild(child);  // it may wait for the FIFO for ever
    }
    EXPECT_EQ(waitForChild(child), 2) << linked;
    EXPECT_TRUE(readFile("moved/out.q0") == kOldImage) << linked;
    std::set<std::string> expected = {"big", "in.ipr", "in.q0", "moved", "moved/out.q0", "other"};
    if (linked) {
      expected.insert("sub");
    }
    EXPECT_EQ(entriesBelowHere(), expected) << linked;
  }
}

// Written in place, another user's file gets its old bytes back from the copy when the run is
// stopped while the lines are written (by this thread or the one writing behind).
TEST(CliOutputTest, AStopPutsTheCopyBack) {
  if (!runsAsRoot()) {
    GTEST_SKIP() << "needs a second user and group, which only root can act as";
  }
  if (!shellOutput("command -v setpriv")) {
    GTEST_SKIP() << "setpriv (util-linux) is missing";
  }
  for (const char* options : {"", "-z5"}) {
    ScratchFolder folder;
    fs::copy_file(kuvBinary(), "kuv");
    writeFedInput();
    writeFile("out.q0", kOldImage);
    for (const char* name : {".", "kuv", "in.ipr", "big"}) {
      setMode(name, 0777);
    }
    ASSERT_TRUE(shellOutput("chown 0:4242 out.q0 in.q0 && chmod 0660 out.q0 in.q0"));
    const std::string kept = ownership("out.q0");
    const std::set<std::string> expected = entriesBelowHere();
    const StartedChild child =
        startChild({"/bin/sh", "-c",
                    std::string("exec setpriv --reuid=4241 --regid=4241 --groups=4242 ./kuv ") +
                        options + " in out"});
    ASSERT_NE(child.id, -1);
    const std::string id = std::to_string(child.id);
    feedFifo("kill -TERM " + id + "; i=0; while [ $i -lt 1000 ] && ! grep -qs ') Z ' /proc/" + id +
                 "/stat; do sleep 0.01; i=$((i + 1)); done",
             false);
    killChild(child);  // should the signal have been lost
    EXPECT_EQ(waitForChild(child), -1) << options;
    EXPECT_TRUE(readFile("out.q0") == kOldImage) << options << ": " << readFile("out.q0").size();
    EXPECT_EQ(ownership("out.q0"), kept) << options;
    EXPECT_EQ(entriesBelowHere(), expected) << options << ": a file left behind";
  }
}

// A link chain that ends at an open pipe (/dev/stdout, /dev/stderr of a run whose output is
// read by another program) is written where it leads.
TEST(CliOutputTest, LinksToOpenPipesAreWrittenInPlace) {
  ScratchFolder folder;
  writeInputs();
  ASSERT_TRUE(makeSymlink("/dev/stderr", "err.q0"));
  CliResult toErrors = runKuvCommand({"in", "err"});
  EXPECT_EQ(toErrors.output, runConsole("in.q0", "err.q0", kHeight));
  EXPECT_TRUE(toErrors.errors == kNewImage) << toErrors.errors.size();
  ASSERT_TRUE(makeSymlink("/dev/stdout", "out.q0"));
  CliResult toOutput = runKuvCommand({"in", "out"});
  EXPECT_EQ(toOutput.exitCode, 0) << toOutput.output;
  EXPECT_EQ(toOutput.output.size(),
            runConsole("in.q0", "out.q0", kHeight).size() + kNewImage.size());
}

// A name no file can have on this host is refused as an output that can't be opened is: before
// the first line of the image.
TEST(CliOutputTest, ANameTheHostRefusesIsRefusedBeforeTheFirstLine) {
  ScratchFolder folder;
  writeInputs();
  const std::set<std::string> before = entriesBelowHere();
  const std::string name = std::string(4000, 'x') + ".q0";
  CliResult result = runKuvCommand({"in", name});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.output,
            kBanner + "in.q0 => " + name + "\r\n\a error: Can't write " + name + "\r\n");
  EXPECT_EQ(entriesBelowHere(), before);
}

}  // namespace
}  // namespace kuv
