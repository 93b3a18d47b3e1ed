// q0png's output files: replaced only when complete, refused when nothing can be written.
#include "q0png/image_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "run_end.h"
#include "test_support.h"

namespace kuv {
namespace {

// Drives OutputFile and commitPair through real files and compares names, contents, links and
// permissions before and after. Bytes go in by write and close, and reach a regular file's name
// only through a commit; an OutputFile destroyed without one must leave the folder as it was.
// Writers therefore sit in inner blocks where the folder is listed afterwards, so that their
// destructors have run by then. Refusals are caught with runEndOf, which hands back the exit code
// and message.
bool isLink(const std::string& name) {
  std::error_code error;
  // symlink_status looks at the name itself, so a link to nothing still counts.
  return std::filesystem::is_symlink(std::filesystem::symlink_status(name, error));
}

bool isCharacterDevice(const char* name) {
  std::error_code error;
  return std::filesystem::is_character_file(name, error);
}

// A missing name gives perms::unknown, which the mask turns into 07777, so it can't match the
// modes expected below.
unsigned modeOf(const std::string& name) {
  std::error_code error;
  return static_cast<unsigned>(std::filesystem::status(name, error).permissions()) & 07777U;
}

TEST(OutputFileTest, TheNameChangesOnlyOnCommit) {
  struct Case {
    const char* what;
    const char* oldTarget;  // the file the name stands for, and its bytes before; null: none
    const char* link;       // what the name links to; null: not a link
    const char* target;     // where the bytes go
  };
  const Case cases[] = {
      {"new file", nullptr, nullptr, "out.png"},
      {"old file", "old", nullptr, "out.png"},
      {"link to a file", "old", "sub/real.png", "sub/real.png"},
      {"link to nothing", nullptr, "sub/real.png", "sub/real.png"},
  };
  for (const bool commit : {false, true}) {
    for (const Case& c : cases) {
      ScratchFolder folder;
      std::filesystem::create_directory("sub");
      if (c.oldTarget != nullptr) {
        writeFile(c.target, c.oldTarget);
      }
      if (c.link != nullptr) {
        ASSERT_TRUE(makeSymlink(c.link, "out.png"));
      }
      const std::set<std::string> before = entriesBelowHere();
      {
        OutputFile output("out.png");
        output.write("new", 3);
        output.close();
        // After close and before commit the target must be untouched. Existence is checked apart
        // from content, since a missing file is compared with "" just as an empty one would be.
        EXPECT_EQ(fileExists(c.target), c.oldTarget != nullptr) << c.what << " while written";
        EXPECT_EQ(readFile(c.target), c.oldTarget ? c.oldTarget : "") << c.what << " while written";
        if (commit) {
          output.commit();
        }
      }
      EXPECT_EQ(c.link != nullptr, isLink("out.png")) << c.what;
      if (commit) {
        EXPECT_EQ(readFile(c.target), "new") << c.what;
        // A replaced file adds no entry and a new one adds one, so a leftover temporary file would
        // raise the count.
        EXPECT_EQ(entriesBelowHere().size(), before.size() + (c.oldTarget ? 0 : 1)) << c.what;
      } else {
        EXPECT_EQ(readFile(c.target), c.oldTarget ? c.oldTarget : "") << c.what;
        EXPECT_EQ(entriesBelowHere(), before) << c.what << ": something left behind";
      }
    }
  }
}

// Renaming a finished file over the link or the device would leave a plain file there, so both are
// checked after the commit.
TEST(OutputFileTest, ADeviceIsWrittenWhereItIs) {
  ScratchFolder folder;
  ASSERT_TRUE(makeSymlink("/dev/null", "null.png"));
  {
    OutputFile output("null.png");
    output.write("new", 3);
    output.close();
    output.commit();
  }
  EXPECT_TRUE(isLink("null.png"));
  EXPECT_TRUE(isCharacterDevice("/dev/null"));
  EXPECT_EQ(entriesBelowHere(), std::set<std::string>{"null.png"});
}

TEST(OutputFileTest, WhatCantBeWrittenIsRefusedAtOnce) {
  ScratchFolder folder;
  std::filesystem::create_directory("dir.png");
  ASSERT_TRUE(makeSymlink("dir.png", "link.png"));
  ASSERT_TRUE(makeSymlink("link.png", "loop.png"));
  ASSERT_TRUE(std::filesystem::remove("link.png"));
  // link.png and loop.png now point at each other, so neither leads to a file.
  ASSERT_TRUE(makeSymlink("loop.png", "link.png"));
  for (const char* name : {"dir.png", "none/out.png", "link.png"}) {
    // Only the constructor runs, so the refusal has to come before any write.
    const RunEnd end = runEndOf([&] { OutputFile output(name); });
    EXPECT_EQ(end.code, ExitCode::kFile) << name;
    EXPECT_EQ(end.message, errorLine(std::string("Can't write ") + name));
  }
  EXPECT_EQ(entriesBelowHere(), (std::set<std::string>{"dir.png", "link.png", "loop.png"}));
}

TEST(OutputFileTest, AReplacedFileKeepsItsPermissions) {
  ScratchFolder folder;
  writeFile("old.png", "old");
  std::filesystem::permissions("old.png", static_cast<std::filesystem::perms>(0640));
  for (const char* name : {"old.png", "new.png"}) {
    OutputFile output(name);
    output.close();
    output.commit();
  }
  const unsigned mask = fileCreationMask();
  EXPECT_EQ(modeOf("old.png"), 0640u);
  // With a mask of 022 a new file gets 0644, while old.png keeps 0640 whatever the mask.
  EXPECT_EQ(modeOf("new.png"), 0666u & ~mask);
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
      const std::set<std::string> before = entriesBelowHere();
      RunEnd end{ExitCode::kSuccess, ""};
      {
        OutputFile image("o.q0");
        OutputFile header("o.ipr");
        image.write("image", 5);
        header.write("header", 6);
        image.close();
        header.close();
        if (headerFails) {
          // Both outputs are closed already, so the commit is the first step to meet the folder,
          // and a file can't be renamed over one. Without an old header, remove does nothing.
          std::filesystem::remove("o.ipr");
          std::filesystem::create_directory("o.ipr");
          end = runEndOf([&] { commitPair(image, header); });
        } else {
          commitPair(image, header);
        }
      }
      const std::string what = std::string(oldPair ? "old pair" : "no pair") +
                               (headerFails ? ", header fails" : ", both written");
      if (headerFails) {
        EXPECT_EQ(end.message, errorLine("Can't write o.ipr")) << what;
        // The image must be rolled back as well: its old bytes are there, or the name is gone when
        // there were none.
        EXPECT_EQ(readFile("o.q0"), oldPair ? "old image" : "") << what;
        EXPECT_EQ(fileExists("o.q0"), oldPair) << what;
        // This o.ipr is the folder made above, so it's there with or without an old pair.
        std::set<std::string> expected = {"o.ipr"};
        if (oldPair) {
          expected.insert("o.q0");
        }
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
