// Files, folders, links and the names that lead to one file, on a scratch folder.
#include "files/file_identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "test_support.h"

namespace kuv {
namespace {

// Asks about names in a small tree of files and links that SetUp builds anew for each test, so a
// test may empty or lock a file without disturbing the next. Most tests walk a table of names,
// relative to the scratch folder, with the answers expected. The length 9 given here counts the
// NUL between "file" and "tail"; a call that took the name as a C string would see just "file",
// which exists, and the answer would differ.
const std::string kWithNul("file\0tail", 9);

// file, its hard link, links (one chained), a folder, links to it and to nothing.
class FileIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile("file", "bytes");
    // The same content as "file", so the two differ in identity but not in what they hold.
    writeFile("other", "bytes");
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(link("file", "hard"), 0);
    ASSERT_EQ(symlink("file", "soft"), 0);
    ASSERT_EQ(symlink("soft", "chain"), 0);
    ASSERT_EQ(symlink(".", "here"), 0);
    ASSERT_EQ(symlink("sub", "folderLink"), 0);
    ASSERT_EQ(symlink("missing", "dangling"), 0);
    ASSERT_EQ(symlink("dangling", "danglingChain"), 0);
    ASSERT_EQ(symlink("../gone", "sub/up"), 0);
    ASSERT_EQ(symlink("loop", "loop"), 0);
  }

  ScratchFolder folder_;
};

TEST_F(FileIdentityTest, TellsFilesFromFoldersAndLinks) {
  writeFile("locked", "x");
  ASSERT_EQ(chmod("locked", 0), 0);
  struct Case {
    std::string name;
    bool found, folder, plain;
  };
  // "file/" asks for a folder, so a plain file of that name is no match. "/dev/null" is a device:
  // found, but not plain. "soft" is found through its link but is not plain, since that question
  // is about the name itself and not what it leads to.
  const Case cases[] = {
      {"file", true, false, true},       {"locked", true, false, true},
      {"soft", true, false, false},      {"chain", true, false, false},
      {"sub", false, true, false},       {"folderLink", false, true, false},
      {"dangling", false, false, false}, {"loop", false, false, false},
      {"missing", false, false, false},  {"", false, false, false},
      {kWithNul, false, false, false},   {"file/", false, false, false},
      {"/dev/null", true, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isFoundFile(c.name), c.found) << c.name;
    EXPECT_EQ(isFolder(c.name), c.folder) << c.name;
    EXPECT_EQ(isPlainFile(c.name), c.plain) << c.name;
  }
}

TEST_F(FileIdentityTest, NamesOfOneFile) {
  const std::string absolute = folder_.path() + "/file";
  struct Case {
    std::string left, right;
    bool same;
  };
  // "hard" is a folder entry of its own with no link to follow, so its match with "file" can't
  // come from comparing resolved paths.
  const Case cases[] = {
      {"file", "file", true},       {"file", "./file", true},   {"file", "sub/../file", true},
      {"file", "here/file", true},  {"file", absolute, true},   {"file", "hard", true},
      {"soft", "file", true},       {"chain", "hard", true},    {"sub", "folderLink", true},
      {"file", "other", false},     {"file", "sub", false},     {"missing", "dangling", false},
      {"missing", "missing", true},  // equal names, though neither exists
      {"file", kWithNul, false},    {kWithNul, kWithNul, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isSameFile(c.left, c.right), c.same) << c.left << " ~ " << c.right;
    EXPECT_EQ(isSameFile(c.right, c.left), c.same) << c.right << " ~ " << c.left;
  }
}

TEST_F(FileIdentityTest, DanglingLinksLeadWhereAFileWouldBeMade) {
  struct Case {
    std::string name, target;
  };
  // The target is joined to the folder part of the link's own name: "sub/up" holds "../gone",
  // which gives "sub/../gone", and a link without a folder part gets "./".
  const Case cases[] = {
      {"dangling", "./missing"},
      {"danglingChain", "./missing"},
      {"sub/up", "sub/../gone"},
      {"here/dangling", "here/missing"},
      {"soft", ""},     // leads to a file
      {"file", ""},     // no link
      {"missing", ""},  // nothing at all
      {kWithNul, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(danglingLinkTarget(c.name), c.target) << c.name;
  }
  // A loop leads nowhere either; it ends where the host stops following.
  EXPECT_NE(danglingLinkTarget("loop"), "");
}

TEST_F(FileIdentityTest, WritingANameWritesWhereItsLinksLead) {
  struct Case {
    std::string name, written;
  };
  // The working directory as the host reports it has its links resolved, as the results for "soft"
  // and "chain" do; the scratch folder's own path may be spelled through a link.
  const std::string here = std::filesystem::current_path().string() + "/";
  const Case cases[] = {
      {"file", "file"},
      {"missing", "missing"},
      {"soft", here + "file"},
      {"chain", here + "file"},
      {"dangling", "./missing"},
      {"danglingChain", "./missing"},
      {"loop", ""},
      {kWithNul, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(writtenFile(c.name), c.written) << c.name;
  }
}

TEST_F(FileIdentityTest, EntriesOfOneFolder) {
  struct Case {
    std::string left, right;
    bool same;
  };
  // No "gone" exists here, so the answer has to come from the two folders being the same and the
  // last parts being equal byte for byte, as "Gone" shows.
  const Case cases[] = {
      {"gone", "./gone", true},
      {"gone", "sub/../gone", true},
      {"here/gone", "gone", true},
      {folder_.path() + "/gone", "gone", true},
      {"sub/gone", "folderLink/gone", true},
      {"gone", "sub/gone", false},
      {"gone", "Gone", false},
      {"nowhere/gone", "gone", false},  // the folder must exist
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isSameFolderEntry(c.left, c.right), c.same) << c.left << " ~ " << c.right;
  }
}

TEST_F(FileIdentityTest, OpensFilesButNotFolders) {
  FileHandle read = openForReading("chain");
  ASSERT_TRUE(read);
  char bytes[5] = {};
  EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, read.get()), sizeof bytes);
  EXPECT_EQ(std::string(bytes, sizeof bytes), "bytes");
  // On some hosts, Linux among them, plain fopen opens a folder for reading without an error, so
  // the refusal has to come from openForReading itself.
  for (const std::string& name :
       {std::string("sub"), std::string("here"), std::string("missing"), kWithNul}) {
    EXPECT_FALSE(openForReading(name)) << name;
  }

  FileHandle written = openForWriting("other");
  ASSERT_TRUE(written);
  written.reset();
  EXPECT_EQ(readFile("other"), "");  // emptied
  EXPECT_FALSE(openForWriting("sub"));
  EXPECT_FALSE(openForWriting("nowhere/new"));
  EXPECT_FALSE(openForWriting(kWithNul));
  EXPECT_EQ(readFile("file"), "bytes");  // the name before the NUL is left alone
}

}  // namespace
}  // namespace kuv
