// Files, folders, links and the names that lead to one file, on a scratch folder.
#include "host/file_identity.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace kuv {
namespace {

// Checks the host's file identity calls against a scratch folder of files, folders and links,
// mostly as tables of names with the answer expected for each. The fixture builds that folder
// before each test, and the tests name its entries by relative paths. Where links can't be made, a
// separate Windows test covers case, separators and devices instead. This name runs through most
// tables: its explicit length of 9 keeps the bytes after the NUL, and code that cut it there would
// reach the existing "file" and give a wrong answer.
const std::string kWithNul("file\0tail", 9);

// file, its hard link, links (one chained), a folder, links to it and to nothing.
class FileIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KUV_SKIP_ON_WINDOWS("symlinks need a privilege");
    // "file" and "other" hold equal bytes, so a comparison by content would wrongly call them one
    // file.
    writeFile("file", "bytes");
    writeFile("other", "bytes");
    ASSERT_TRUE(makeFolder("sub"));
    ASSERT_TRUE(makeHardLink("file", "hard"));
    ASSERT_TRUE(makeSymlink("file", "soft"));
    ASSERT_TRUE(makeSymlink("soft", "chain"));
    ASSERT_TRUE(makeSymlink(".", "here"));
    ASSERT_TRUE(makeSymlink("sub", "folderLink"));
    ASSERT_TRUE(makeSymlink("missing", "dangling"));
    ASSERT_TRUE(makeSymlink("dangling", "danglingChain"));
    // A link's text is read from the folder that holds the link: from sub, "../gone" means "gone"
    // in the scratch folder, which is never made.
    ASSERT_TRUE(makeSymlink("../gone", "sub/up"));
    ASSERT_TRUE(makeSymlink("loop", "loop"));
  }

  // A member, so it is constructed before SetUp runs and the relative names made there fall inside
  // it.
  ScratchFolder folder_;
};

TEST_F(FileIdentityTest, TellsFilesFromFoldersAndLinks) {
  writeFile("locked", "x");
  // Asking what a file is needs no permission on the file itself, so "locked" must still count as
  // found and plain.
  ASSERT_TRUE(removePermissions("locked"));
  struct Case {
    std::string name;
    // `found` means there and not a folder, links followed; `plain` looks at the name itself, so
    // "soft" is found but not plain.
    bool found, folder, plain;
  };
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
    // The folder is asked first because folder rows have found = false and would otherwise end as
    // kNothing. "soft" (true, false, false) passes the first two choices and ends as kOtherFile.
    const FileKind kind = c.folder   ? FileKind::kFolder
                          : !c.found ? FileKind::kNothing
                          : c.plain  ? FileKind::kPlainFile
                                     : FileKind::kOtherFile;
    EXPECT_EQ(fileKindOf(c.name), kind) << c.name;
  }
}

TEST_F(FileIdentityTest, NamesOfOneFile) {
  const std::string absolute = folder_.path() + "/file";
  struct Case {
    std::string left, right;
    bool same;
  };
  // Names that differ are the same only when both lead to one existing file: "dangling" points at
  // "missing", yet the two are not the same, as nothing is there to compare.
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
    // Among others that are not the file, and after them.
    EXPECT_EQ(isSameFileAsAny(c.left, {"other", "missing2", c.right}), c.same) << c.left;
    // Here the match comes first and a dangling link follows, so the place in the list must not
    // matter.
    EXPECT_EQ(isSameFileAsAny(c.right, {c.left, "sub/up"}), c.same) << c.right;
  }
  EXPECT_FALSE(isSameFileAsAny("file", {}));
  EXPECT_FALSE(isSameFileAsAny("missing", {"missing2", "dangling"}));
}

TEST_F(FileIdentityTest, DanglingLinksLeadWhereAFileWouldBeMade) {
  struct Case {
    std::string name, target;
  };
  // The target is the link's own folder put before the link's text, not tidied: "sub/up" holds
  // "../gone" and gives "sub/../gone". A chain is followed to its end, so "danglingChain" passes
  // "dangling" and gives "./missing".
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
  // Results are compared as text, and a link that leads to a file gives a full path with links
  // resolved. The current path has none on POSIX, while the scratch folder's own spelling might.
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
  // Only the folder part must exist; the last part is compared as text, so "gone" matches "./gone"
  // though no such file is there, and "Gone" differs.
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
  // Folders are given as the prefix before an entry, with "" for the current one. Unlike
  // isSameFile, equal text is not enough: "nowhere/" and "file/" don't even match themselves,
  // being no folders.
  const Case folders[] = {
      {"", "./", true},
      {"", "sub/../", true},
      {"here/", "", true},
      {folder_.path() + "/", "", true},
      {"sub/", "folderLink/", true},
      {"sub/", "", false},
      {"nowhere/", "nowhere/", false},
      {"file/", "file/", false},
      {kWithNul, "", false},
  };
  for (const Case& c : folders) {
    EXPECT_EQ(isSameFolder(c.left, c.right), c.same) << c.left << " ~ " << c.right;
  }
}

TEST_F(FileIdentityTest, OpensFilesButNotFolders) {
  FileHandle read = openForReading("chain");
  ASSERT_TRUE(read);
  char bytes[5] = {};
  EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, read.get()), sizeof bytes);
  EXPECT_EQ(std::string(bytes, sizeof bytes), "bytes");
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

// Last of the suite: the choice holds for the rest of the process, and no later test of this
// binary opens a FIFO or a device.
TEST_F(FileIdentityTest, RegularFilesOnlyOpenNeitherFifosNorDevices) {
  ASSERT_TRUE(makeFifo("fifo"));
  ASSERT_TRUE(makeSymlink("/dev/zero", "zero"));
  ASSERT_TRUE(makeSymlink("fifo", "fifoLink"));
  openRegularFilesOnly();
  // Each would wait for a writer or a reader for ever, or never end.
  for (const char* name : {"fifo", "fifoLink", "zero", "/dev/null", "sub"}) {
    EXPECT_FALSE(openForReading(name)) << name;
    EXPECT_FALSE(openForWriting(name)) << name;
  }
  FileHandle read = openForReading("chain");
  ASSERT_TRUE(read);
  char bytes[5] = {};
  EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, read.get()), sizeof bytes);
  FileHandle written = openForWriting("soft");
  ASSERT_TRUE(written);
  EXPECT_GE(std::fputs("new", written.get()), 0);
  written.reset();
  EXPECT_EQ(readFile("file"), "new");  // emptied first, written where the link leads
  EXPECT_TRUE(openForWriting("made"));
  EXPECT_TRUE(fileExists("made"));
  EXPECT_TRUE(isRegularFile("chain") && !isRegularFile("fifo") && !isRegularFile("zero") &&
              !isRegularFile("sub") && !isRegularFile("dangling"));
}

#ifdef _WIN32
// Windows, where the fixture above needs links: names of one file, in any case, with either
// separator, through a hard link; folders and devices.
TEST(FileIdentityWindowsTest, NamesOfOneFileInAnyCase) {
  ScratchFolder folder;
  writeFile("file", "bytes");
  writeFile("other", "bytes");
  ASSERT_TRUE(makeFolder("sub"));
  ASSERT_TRUE(makeHardLink("file", "hard"));
  const std::string absolute = folder.path() + "\\file";
  struct Case {
    std::string left, right;
    bool same;
  };
  const Case cases[] = {
      {"file", "FILE", true},        {"file", "./File", true}, {"file", "sub\\..\\file", true},
      {"file", "sub/../FILE", true}, {"file", absolute, true}, {"FILE", "hard", true},
      {"missing", "MISSING", true},  {"file", "other", false}, {"file", "sub", false},
      {"missing", "other", false},   {"sub", "SUB\\.", true},  {"file", kWithNul, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isSameFile(c.left, c.right), c.same) << c.left << " ~ " << c.right;
    EXPECT_EQ(isSameFile(c.right, c.left), c.same) << c.right << " ~ " << c.left;
  }
  EXPECT_TRUE(isSameFolderEntry("gone", "GONE"));
  EXPECT_TRUE(isSameFolderEntry("sub\\gone", "SUB/gone"));
  EXPECT_TRUE(isSameFolderEntry(folder.path() + "\\gone", "./Gone"));
  EXPECT_FALSE(isSameFolderEntry("gone", "sub\\gone"));
  EXPECT_FALSE(isSameFolderEntry("nowhere\\gone", "gone"));
  EXPECT_TRUE(isSameFolder("", ".\\") && isSameFolder("SUB\\", "sub/") &&
              isSameFolder(folder.path() + "\\", "sub\\..\\"));
  EXPECT_FALSE(isSameFolder("sub\\", "") || isSameFolder("nowhere\\", "nowhere\\") ||
               isSameFolder("file\\", "file\\"));
  EXPECT_TRUE(isFoundFile("FILE") && isPlainFile("FILE") && !isFolder("FILE"));
  EXPECT_TRUE(isFolder("SUB") && !isFoundFile("SUB") && !isPlainFile("sub"));
  EXPECT_TRUE(isFoundFile("NUL") && !isPlainFile("NUL"));  // like /dev/null
  EXPECT_FALSE(isFoundFile("missing") || isFolder("missing") || isFoundFile(kWithNul));
  EXPECT_FALSE(openForReading("sub"));
  EXPECT_TRUE(openForReading("FILE"));
}
#endif

}  // namespace
}  // namespace kuv
