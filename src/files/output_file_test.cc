// Output files: the name changes only on commit, what a failed run leaves, what can't be
// written.
#include "files/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "run_end.h"
#include "test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;

// Exercises output files on a real file system, with a scratch folder for each case or test. A
// test writes through OutputFile, lets it commit or go out of scope, and compares what the name
// then holds; listing the whole folder exposes a temporary file left behind. The inner blocks and
// lambdas matter, because the destructor does the abandoning and the final state exists only after
// it. Link checks examine the name itself, not the file it leads to.
bool isLink(const std::string& name) {
  return fs::is_symlink(fs::symlink_status(name));
}

TEST(OutputFileTest, TheNameChangesOnlyOnCommit) {
  struct Case {
    const char* what;
    const char* oldTarget;  // the bytes of the file the name stands for; null: none
    const char* link;       // what the name links to; null: not a link
    const char* target;     // where the bytes go
  };
  const Case cases[] = {
      {"new file", nullptr, nullptr, "out.q0"},
      {"old file", "old", nullptr, "out.q0"},
      {"link to a file", "old", "sub/real.q0", "sub/real.q0"},
      {"link to nothing", nullptr, "sub/real.q0", "sub/real.q0"},
  };
  // Two leftovers, two endings and four starting states make 16 runs, less those with links on
  // Windows.
  for (const Leftover leftover : {Leftover::kNothing, Leftover::kPartialOutput}) {
    for (const bool commit : {false, true}) {
      for (const Case& c : cases) {
        if (kWindowsHost && c.link != nullptr) {
          continue;  // links need a privilege there
        }
        const std::string what = std::string(c.what) + (commit ? ", committed" : ", abandoned") +
                                 (leftover == Leftover::kNothing ? "" : ", partial kept");
        ScratchFolder folder;
        makeFolder("sub");
        if (c.oldTarget != nullptr) {
          writeFile(c.target, c.oldTarget);
        }
        if (c.link != nullptr) {
          ASSERT_TRUE(makeSymlink(c.link, "out.q0"));
        }
        // Taken before the output is opened, so any later entry other than the target itself
        // counts as a stray.
        std::set<std::string> expected = entriesBelowHere();
        {
          OutputFile output("out.q0", leftover);
          ASSERT_NE(output.file(), nullptr) << what;
          output.write("new", 3);
          EXPECT_TRUE(output.close()) << what;
          // Even after close() the bytes are only under the temporary name; the target must not
          // change before commit(). A missing file also reads as empty here, so its absence is
          // checked separately.
          EXPECT_EQ(readFile(c.target), c.oldTarget ? c.oldTarget : "") << what << " while written";
          EXPECT_EQ(fileExists(c.target), c.oldTarget != nullptr) << what << " while written";
          if (commit) {
            EXPECT_TRUE(output.commit()) << what;
          }
        }
        // Without a commit, the new bytes appear only where no file had the name and partial
        // output is kept. With kPartialOutput, "new file" ends as "new", but "old file" stays
        // "old".
        const bool replaced = commit || (c.oldTarget == nullptr && leftover != Leftover::kNothing);
        EXPECT_EQ(readFile(c.target), replaced ? "new" : (c.oldTarget ? c.oldTarget : "")) << what;
        // The rename goes to the file the link leads to, sub/real.q0, so out.q0 stays a link even
        // when that file did not exist before.
        EXPECT_EQ(c.link != nullptr, isLink("out.q0")) << what;
        if (replaced) {
          expected.insert(c.target);
        }
        EXPECT_EQ(entriesBelowHere(), expected) << what << ": nothing else left behind";
      }
    }
  }
}

// A run that ends while its output is written keeps the old file and leaves no temporary one.
TEST(OutputFileTest, AFailedRunLeavesNoTemporaryFile) {
  // Both leftovers must end alike here: the name is taken, so putInPlaceIfFree refuses even under
  // kPartialOutput and abandon() removes the temporary file.
  for (const Leftover leftover : {Leftover::kNothing, Leftover::kPartialOutput}) {
    ScratchFolder folder;
    writeFile("out.q0", "old");
    const RunEnd end = runEndOf([&] {
      OutputFile output("out.q0", leftover);
      output.write("new", 3);
      output.failWrite();
    });
    EXPECT_EQ(end.message, errorLine("Can't write out.q0"));
    EXPECT_EQ(readFile("out.q0"), "old");
    EXPECT_EQ(entriesBelowHere(), std::set<std::string>{"out.q0"});
  }
}

TEST(OutputFileTest, ADeviceIsWrittenWhereItIs) {
  KUV_SKIP_ON_WINDOWS("links need a privilege");
  ScratchFolder folder;
  // The link leads to a character device, so the output is written in place and commit() has
  // nothing to rename. A rename would put a regular file where the device was, or replace the
  // link.
  ASSERT_TRUE(makeSymlink("/dev/null", "null.q0"));
  {
    OutputFile output("null.q0", Leftover::kPartialOutput);
    output.write("new", 3);
    EXPECT_TRUE(output.close());
    EXPECT_TRUE(output.commit());
  }
  EXPECT_TRUE(isLink("null.q0"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(entriesBelowHere(), std::set<std::string>{"null.q0"});
}

TEST(OutputFileTest, WhatCantBeWrittenIsRefusedAtOnce) {
  ScratchFolder folder;
  makeFolder("dir.q0");
  writeFile("shut.q0", "old");
  const bool shut = removePermissions("shut.q0");
  // The links of the loop are made after this listing and so are added to it by hand below.
  std::set<std::string> before = entriesBelowHere();
  std::vector<std::string> names = {"dir.q0", "none/out.q0"};
  if (!kWindowsHost) {
    // A loop of links leads nowhere.
    ASSERT_TRUE(makeSymlink("loop.q0", "link.q0"));
    ASSERT_TRUE(makeSymlink("link.q0", "loop.q0"));
    before.insert({"link.q0", "loop.q0"});
    names.push_back("link.q0");
  }
  // Root writes a file without permissions.
  if (shut && !runsAsRoot()) {
    names.push_back("shut.q0");
  }
  for (const std::string& name : names) {
    // kPartialOutput is the harder case: a refused output has no temporary name, so abandon() must
    // return without leaving anything under the name.
    OutputFile output(name, Leftover::kPartialOutput);
    EXPECT_EQ(output.file(), nullptr) << name;
  }
  EXPECT_EQ(entriesBelowHere(), before);
}

TEST(OutputFileTest, AReplacedFileKeepsItsPermissions) {
  KUV_SKIP_ON_WINDOWS("no permission bits but read-only, which refuses the file");
  ScratchFolder folder;
  writeFile("old.q0", "old");
  // These bits are 0640, which differs from the 0644 a new file commonly gets, so a replacement
  // that lost the old permissions would show.
  const fs::perms kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions("old.q0", kept);
  // The expected bits come from a file made the ordinary way, so the test holds under whatever
  // umask it runs with.
  const fs::perms fresh = [] {
    writeFile("plain.q0", "");
    return fs::status("plain.q0").permissions();
  }();
  for (const char* name : {"old.q0", "new.q0"}) {
    OutputFile output(name, Leftover::kNothing);
    EXPECT_TRUE(output.close());
    EXPECT_TRUE(output.commit());
  }
  EXPECT_EQ(fs::status("old.q0").permissions(), kept);
  EXPECT_EQ(fs::status("new.q0").permissions(), fresh);
}

// The header's rename is made to fail by a folder that takes its name after
// the header was opened.
TEST(OutputFileTest, APairIsReplacedWholeOrNotAtAll) {
  for (const bool oldPair : {false, true}) {
    for (const bool headerFails : {false, true}) {
      ScratchFolder folder;
      if (oldPair) {
        writeFile("o.q0", "old image");
        writeFile("o.ipr", "old header");
      }
      RunEnd end{ExitCode::kSuccess, ""};
      {
        // Both outputs live in this block because a header whose commit failed still has its
        // temporary file until its destructor removes it. The folder is listed only afterwards.
        OutputFile image("o.q0", Leftover::kNothing);
        OutputFile header("o.ipr", Leftover::kNothing);
        image.write("image", 5);
        header.write("header", 6);
        EXPECT_TRUE(image.close());
        EXPECT_TRUE(header.close());
        if (headerFails) {
          // The constructor has already accepted the name, so the failure comes only at the
          // rename, when the image is in place and has to be undone. Without an old pair there is
          // nothing to remove, which fs::remove accepts.
          fs::remove("o.ipr");
          makeFolder("o.ipr");
          end = runEndOf([&] { commitPair(image, header); });
        } else {
          commitPair(image, header);
        }
      }
      const std::string what = std::string(oldPair ? "old pair" : "no pair") +
                               (headerFails ? ", header fails" : ", both written");
      if (headerFails) {
        EXPECT_EQ(end.message, errorLine("Can't write o.ipr")) << what;
        // With an old pair, commitPair moves the image back from its second name; without one, it
        // removes the new image. The old header is not compared, since the test itself deleted it.
        EXPECT_EQ(readFile("o.q0"), oldPair ? "old image" : "") << what;
        EXPECT_EQ(fileExists("o.q0"), oldPair) << what;
        std::set<std::string> expected = {"o.ipr"};
        if (oldPair) {
          expected.insert("o.q0");
        }
        // The o.ipr expected here is the folder that blocked the header. The listing also proves
        // that the image's second name, ending in "~", is gone.
        EXPECT_EQ(entriesBelowHere(), expected) << what;
      } else {
        EXPECT_EQ(readFile("o.q0"), "image") << what;
        EXPECT_EQ(readFile("o.ipr"), "header") << what;
        EXPECT_EQ(entriesBelowHere(), (std::set<std::string>{"o.ipr", "o.q0"})) << what;
      }
    }
  }
}

}  // namespace
}  // namespace kuv
