// Finding files by their exact name, in any letter case, and by their DOS name.
#include "files/dos_lookup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/folder_entries.h"
#include "test_support.h"

namespace kuv {
namespace {

// A collection copied from DOS, with a few names that only this host allows beside it.
void writeCollection() {
  for (const char* folder : {"LOOKS", "looks", "LOOKS.D", "AA.TBL", "SUB", "SUB/DEEP"}) {
    ASSERT_TRUE(makeFolder(folder)) << folder;
  }
  for (const char* file : {"PHOTO.Q0", "PHOTO.IPR", "WARM.TBL", "warm.tbl", "PASTEL_S.TBL",
                           "LOOKS/WARM.TBL", "looks/ONLY.TBL", "aa.TBL", "Dup.tbl", "DUP.TBL",
                           "dup.TBL", "SUB/DEEP/GREY.MTX", "LOOKS.D/GREY.MTX"}) {
    writeFile(file, "x");
  }
}

struct LookupCase {
  std::string word;
  const char* extension;
  bool replace;
  std::string found;  // empty: not found
};

TEST(DosLookupTest, FindsWhatDosWouldHaveFound) {
  KUV_SKIP_ON_WINDOWS("names that differ only in case cannot stand side by side");
  ScratchFolder folder;
  writeCollection();
  const LookupCase cases[] = {
      {"PHOTO.Q0", ".q0", false, "PHOTO.Q0"},
      {"photo.q0", ".q0", false, "PHOTO.Q0"},
      {"photo.q0", ".ipr", true, "PHOTO.IPR"},
      {"photo.q0", ".fal", true, ""},
      // In one folder the exact name wins; else the first match in byte order.
      {"warm.tbl", ".tbl", false, "warm.tbl"},
      {"Warm.tbl", ".tbl", false, "WARM.TBL"},
      {"dUp.tbl", ".tbl", false, "DUP.TBL"},
      // The DOS name: base cut to 8, extension to 4, "\" a separator, "/" too.
      {"pastel_soft.tbl", ".tbl", false, "PASTEL_S.TBL"},
      {"pastel_soft.tables", ".tbl", false, ""},
      {"LOOKS\\warm.tbl", ".tbl", false, "LOOKS/WARM.TBL"},
      {"sub\\deep\\grey.mtx", ".mtx", false, "SUB/DEEP/GREY.MTX"},
      {"sub/deep/grey.mtx", ".mtx", false, "SUB/DEEP/GREY.MTX"},
      {"./sub//deep/grey.mtx", ".mtx", false, "./SUB//DEEP/GREY.MTX"},
      // This host kept "looks.d\grey" whole; DOS gave it the default extension.
      {"looks.d\\grey", ".mtx", false, "LOOKS.D/GREY.MTX"},
      // A component that exists as written is kept; the first match is final.
      {"looks/only.tbl", ".tbl", false, "looks/ONLY.TBL"},
      {"Looks/only.tbl", ".tbl", false, ""},
      // Folders are passed over for the file, files for a folder.
      {"aa.tbl", ".tbl", false, "aa.TBL"},
      {"photo.q0/x.q0", ".q0", false, ""},
      {"sub", ".q0", false, ""},
      // Missing folders in the middle, a drive, a NUL byte, a trailing "/".
      {"nowhere/warm.tbl", ".tbl", false, ""},
      {"sub/nowhere/grey.mtx", ".mtx", false, ""},
      {"c:warm.tbl", ".tbl", false, ""},
      {std::string("warm.tbl\0", 9), ".tbl", false, ""},
      {"sub/", ".q0", false, ""},
  };
  for (const LookupCase& c : cases) {
    EXPECT_EQ(findFileInFolder("", c.word, c.extension, c.replace, kPosixRules), c.found) << c.word;
  }
}

TEST(DosLookupTest, FolderIsTakenAsGivenAndOnlyTheNameMatched) {
  KUV_SKIP_ON_WINDOWS("names that differ only in case cannot stand side by side");
  ScratchFolder folder;
  writeCollection();
  EXPECT_EQ(findFileInFolder(folder.path() + "/LOOKS/", "warm.tbl", ".tbl", false, kPosixRules),
            folder.path() + "/LOOKS/WARM.TBL");
  EXPECT_EQ(findFileInFolder(folder.path() + "/Looks/", "warm.tbl", ".tbl", false, kPosixRules),
            "");
  // The DOS rules as written match nothing: that host ignores case itself.
  EXPECT_EQ(findFileInFolder("", "warm.tbl", ".tbl", false, kDosRules), "warm.tbl");
  EXPECT_EQ(findFileInFolder("", "photo.q0", ".q0", false, kDosRules), "");
  // The name is the caller's: it is not completed or cut again.
  EXPECT_EQ(findFileInFolder("", "WARM.TBLX", ".tbl", false, kDosRules), "");
}

TEST(DosLookupTest, ReadsFoldersOnlyWhereANameIsMissing) {
  KUV_SKIP_ON_WINDOWS("names that differ only in case cannot stand side by side");
  ScratchFolder folder;
  writeCollection();
  std::vector<std::string> read;
  FolderView counting = hostFolderView();
  counting.size = nullptr;  // every folder read, none looked up case by case
  counting.entries = [&read](const std::string& path) {
    read.push_back(path);
    return folderEntries(path);
  };
  for (const char* exact : {"PHOTO.Q0", "SUB/DEEP/GREY.MTX", "warm.tbl"}) {
    EXPECT_EQ(findFileInFolder("", exact, ".tbl", false, kPosixRules, counting), exact);
    EXPECT_TRUE(read.empty()) << exact;
  }
  EXPECT_EQ(findFileInFolder("", "SUB/DEEP/grey.mtx", ".mtx", false, kPosixRules, counting),
            "SUB/DEEP/GREY.MTX");
  EXPECT_EQ(read, std::vector<std::string>{"SUB/DEEP/"});
  // Not found in any way: each folder is read once for both tries.
  read.clear();
  EXPECT_EQ(findFileInFolder("", "sub/deep/greyscale.mtx", ".mtx", false, kPosixRules, counting),
            "");
  EXPECT_EQ(read, (std::vector<std::string>{".", "SUB/", "SUB/DEEP/"}));
}

// In a large folder a missing name is looked up in each of its letter cases instead of
// reading the folder: every answer is the one reading it gives.
TEST(DosLookupTest, LookingUpLetterCasesFindsWhatReadingFinds) {
  KUV_SKIP_ON_WINDOWS("names that differ only in case cannot stand side by side");
  ScratchFolder folder;
  writeCollection();
  for (int k = 0; k < 600; ++k) {
    writeFile("filler" + std::to_string(k) + ".q0", "");
  }
  // Large enough that names of up to seven letters are looked up.
  ASSERT_GE(folderSize(".").bytes, std::uintmax_t{64} << 7);
  const LookupCase cases[] = {
      {"photo.q0", ".q0", false, "PHOTO.Q0"},
      {"photo.q0", ".ipr", true, "PHOTO.IPR"},
      {"photo.q0", ".fal", true, ""},
      {"Warm.tbl", ".tbl", false, "WARM.TBL"},
      {"dUp.tbl", ".tbl", false, "DUP.TBL"},
      {"aa.tbl", ".tbl", false, "aa.TBL"},
      {"Aa.tbl", ".tbl", false, "aa.TBL"},
      {"photo.q0/x.q0", ".q0", false, ""},
      {"sub", ".q0", false, ""},
      {"Looks/only.tbl", ".tbl", false, ""},
      {"LOOKS/wARM.tbl", ".tbl", false, "LOOKS/WARM.TBL"},
      {"sub/deep/grey.mtx", ".mtx", false, "SUB/DEEP/GREY.MTX"},
      {"Filler7.Q0", ".q0", false, "filler7.q0"},
      {"pastel_soft.tbl", ".tbl", false, "PASTEL_S.TBL"},
      {"nowhere.q0", ".q0", false, ""},
  };
  FolderView reading = hostFolderView();
  reading.size = nullptr;
  for (const LookupCase& c : cases) {
    EXPECT_EQ(findFileInFolder("", c.word, c.extension, c.replace, kPosixRules), c.found) << c.word;
    EXPECT_EQ(findFileInFolder("", c.word, c.extension, c.replace, kPosixRules, reading), c.found)
        << c.word;
  }
}

// The host's folders, each of `bytes` (whether a name is looked up case by case or the folder
// read), its reads and its letter-case look-ups counted.
FolderView countingView(std::uintmax_t bytes, int& reads, int& lookUps) {
  FolderView counting = hostFolderView();
  counting.size = [bytes](const std::string& path) {
    FolderSize size = folderSize(path);
    size.bytes = bytes;
    return size;
  };
  counting.entries = [&reads](const std::string& path) {
    ++reads;
    return folderEntries(path);
  };
  counting.firstOf = [&lookUps](const std::string& path, const std::vector<std::string>& names,
                                bool folderWanted) {
    ++lookUps;
    return firstEntryOf(path, names, folderWanted);
  };
  return counting;
}

// A folder reached by two paths is read, or looked up case by case, once for both; each
// path finds what it finds alone, under its own spelling.
TEST(DosLookupTest, RememberingViewAsksEachFolderOnce) {
  KUV_SKIP_ON_WINDOWS("symlinks need a privilege there");
  ScratchFolder folder;
  writeCollection();
  ASSERT_TRUE(makeSymlink("LOOKS", "alias"));
  for (const std::uintmax_t bytes : {std::uintmax_t{0}, std::uintmax_t{1} << 30}) {
    int reads = 0;
    int lookUps = 0;
    // 0: read every folder; 1 GiB: look every name up
    const FolderView counting = countingView(bytes, reads, lookUps);
    FolderMemory memory;
    const FolderView remembering = rememberingView(counting, memory);
    for (const char* at : {"LOOKS/", "alias/", "./alias/"}) {
      EXPECT_EQ(findFileInFolder(at, "Warm.tbl", ".tbl", false, kPosixRules, remembering),
                std::string(at) + "WARM.TBL")
          << at << " " << bytes;
      EXPECT_EQ(findFileInFolder(at, "only.TBL", ".tbl", false, kPosixRules, remembering), "")
          << at << " " << bytes;
    }
    EXPECT_EQ(reads + lookUps, bytes == 0 ? 1 : 2) << bytes;
    // Another folder is asked for itself.
    EXPECT_EQ(findFileInFolder("looks/", "Only.tbl", ".tbl", false, kPosixRules, remembering),
              "looks/ONLY.TBL");
    EXPECT_EQ(reads + lookUps, bytes == 0 ? 2 : 3) << bytes;
  }
}

// The searches of one run share a memory: a folder read for one name answers the names after
// it, and where those would look up more letter cases than reading costs, it is read at once.
TEST(DosLookupTest, FolderReadForOneNameAnswersTheNext) {
  KUV_SKIP_ON_WINDOWS("names that differ only in case cannot stand side by side");
  ScratchFolder folder;
  writeCollection();
  struct Case {
    std::uintmax_t laterLookUps;
    int reads;    // of the folder, for both names
    int lookUps;  // letter-case look-ups asked of the host, for both names
  };
  const Case cases[] = {{0, 0, 2}, {std::uintmax_t{1} << 20, 1, 0}, {UINTMAX_MAX, 1, 0}};
  for (const Case& c : cases) {
    int reads = 0;
    int lookUps = 0;
    // Large: a name alone is looked up case by case.
    const FolderView counting = countingView(std::uintmax_t{1} << 24, reads, lookUps);
    FolderMemory memory;
    FolderView remembering = rememberingView(counting, memory);
    remembering.laterLookUps = c.laterLookUps;
    EXPECT_EQ(findFileInFolder("LOOKS/", "Warm.tbl", ".tbl", false, kPosixRules, remembering),
              "LOOKS/WARM.TBL");
    remembering.laterLookUps = 0;
    EXPECT_EQ(findFileInFolder("LOOKS/", "Only.tbl", ".tbl", false, kPosixRules, remembering), "");
    EXPECT_EQ(reads, c.reads) << c.laterLookUps;
    EXPECT_EQ(lookUps, c.lookUps) << c.laterLookUps;
  }
}

TEST(DosLookupTest, LookUpsOfNamesCountTheLetterCasesOfTheirLastComponent) {
  struct Case {
    std::vector<std::string> names;
    std::uintmax_t lookUps;
  };
  const Case cases[] = {
      {{}, 0},
      {{"sepia.mtx"}, 256},
      {{"looks/ab1.t"}, 8},
      {{"LOOKS\\AB"}, 4},
      {{"12"}, 1},
      {{"sepia.mtx", "laplace.opr"}, 256 + 1024},
      // More letters than are looked up: the folder is read, however few the others.
      {{"pastel_soft.tbl"}, UINTMAX_MAX},
      {{"pastel_soft.tbl", "ab"}, UINTMAX_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lookUpsOf(c.names), c.lookUps) << (c.names.empty() ? "" : c.names.front());
  }
}

TEST(DosLookupTest, FolderThatCannotBeReadMatchesNothing) {
  KUV_SKIP_ON_WINDOWS("names that differ only in case cannot stand side by side");
  ScratchFolder folder;
  writeCollection();
  FolderView unreadable = hostFolderView();
  unreadable.size = nullptr;
  unreadable.entries = [](const std::string&) { return std::vector<std::string>{}; };
  EXPECT_EQ(findFileInFolder("", "photo.q0", ".q0", false, kPosixRules, unreadable), "");
  EXPECT_EQ(findFileInFolder("", "PHOTO.Q0", ".q0", false, kPosixRules, unreadable), "PHOTO.Q0");
}

}  // namespace
}  // namespace kuv
