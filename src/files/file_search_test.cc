// Candidate paths, the support-file search, library sections and openSupportFile.
#include "files/file_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "test_support.h"

namespace kuv {
namespace {

// A scratch folder as the current directory, with PATH and KUVPATH as given.
struct SearchFixture {
  // The variables are set before a test can know the scratch path, so lists given here are
  // relative or made up; a test that needs an absolute folder sets a second override after the
  // fixture, which is then undone first. Nullopt leaves the variable unset.
  SearchFixture(const std::optional<std::string>& path, const std::optional<std::string>& kuvPath)
      : pathVariable("PATH", path), kuvPathVariable("KUVPATH", kuvPath) {}
  std::string at(const std::string& relative) const { return folder.path() + "/" + relative; }

  // Declared first, so the folder exists before the overrides are made and goes away after they
  // do.
  ScratchFolder folder;
  EnvironmentOverride pathVariable;
  EnvironmentOverride kuvPathVariable;
};

struct CandidateCase {
  PathRules rules;
  const char* list;
  std::vector<std::string> paths;
};

TEST(FileSearchTest, CandidatePathsOfDirectoryLists) {
  // For "A;;B;" the entry between the two ";" is empty and becomes "\", while the last ";" leaves
  // the position at the end of the list and adds nothing. In "D\x81\\" the lead byte takes the
  // 0x5C along, so directoryEnd gives 0 and not 3, and a further "\" is appended. "C:" ends in a
  // separator already and stays as it is. The Windows rows with 0x81 need a host code page where
  // that is a lead byte.
  const CandidateCase cases[] = {
      {kDosRules, "", {"p.mtx"}},
      {kDosRules, "C:\\DOS;D:\\KUV\\", {"p.mtx", "C:\\DOS\\p.mtx", "D:\\KUV\\p.mtx"}},
      {kDosRules, ";C:\\BIN", {"p.mtx", "\\p.mtx", "C:\\BIN\\p.mtx"}},
      {kDosRules, "C:", {"p.mtx", "C:p.mtx"}},
      {kDosRules, "A;;B;", {"p.mtx", "A\\p.mtx", "\\p.mtx", "B\\p.mtx"}},
      {kDosRules, ";", {"p.mtx", "\\p.mtx"}},
      {kDosRules, "A;;", {"p.mtx", "A\\p.mtx", "\\p.mtx"}},
      // A double-byte character ending in 0x5C is not "\", and hides a ";" too.
      {kDosRules, "D\x81\\", {"p.mtx", "D\x81\\\\p.mtx"}},
      {kDosRules, "D\x81\\;E\\", {"p.mtx", "D\x81\\\\p.mtx", "E\\p.mtx"}},
      {kDosRules, "D\x81;E", {"p.mtx", "D\x81;E\\p.mtx"}},
      {kDosRules, "D\x81", {"p.mtx", "D\x81\\p.mtx"}},
      {kDosRules, "a/b", {"p.mtx", "a/b\\p.mtx"}},
      {kPosixRules, "", {"p.mtx"}},
      {kPosixRules, "/usr/bin:/opt/kuv/", {"p.mtx", "/usr/bin/p.mtx", "/opt/kuv/p.mtx"}},
      {kPosixRules, ":/bin", {"p.mtx", "./p.mtx", "/bin/p.mtx"}},
      {kPosixRules, "/a::/b", {"p.mtx", "/a/p.mtx", "./p.mtx", "/b/p.mtx"}},
      {kPosixRules, "/a:", {"p.mtx", "/a/p.mtx"}},
      {kPosixRules, ":", {"p.mtx", "./p.mtx"}},
      {kPosixRules, "/a::", {"p.mtx", "/a/p.mtx", "./p.mtx"}},
      {kPosixRules, "C:\\DOS;x", {"p.mtx", "C/p.mtx", "\\DOS;x/p.mtx"}},
      {kPosixRules, "d\x81:e", {"p.mtx", "d\x81/p.mtx", "e/p.mtx"}},
      // Windows lists are DOS lists; an entry may end in "/" as well.
      {kWindowsRules,
       "C:\\DOS;D:/KUV/;;E:",
       {"p.mtx", "C:\\DOS\\p.mtx", "D:/KUV/p.mtx", "\\p.mtx", "E:p.mtx"}},
      {kWindowsRules, "lib;", {"p.mtx", "lib\\p.mtx"}},
      {kWindowsRules, "D\x81\\;E", {"p.mtx", "D\x81\\\\p.mtx", "E\\p.mtx"}},
      {kWindowsRules, "D\x81/", {"p.mtx", "D\x81/\\p.mtx"}},
  };
  for (const CandidateCase& c : cases) {
    EXPECT_EQ(candidatePaths("p.mtx", c.list, c.rules), c.paths)
        << c.rules.listSeparator << " " << c.list;
  }
}

TEST(FileSearchTest, EnvironmentValueInBothDialects) {
  // As long as the part of a name that DOS compares, so anything appended to it is dropped under
  // the DOS rules and makes another name under the others.
  const std::string longName = "KUV_TEST_VARIABLE_OF_THIRTY_ONE";  // 31 bytes
  ASSERT_EQ(longName.size(), 31U);
  EnvironmentOverride plain("KUV_TEST_VARIABLE", std::string("plain"));
  EnvironmentOverride cut(longName.c_str(), std::string(5000, 'v'));
  EnvironmentOverride pair("KUV_TEST_VARIABLE_WITH_A_PAIR_\x81", std::string("lead"));
  EnvironmentOverride unset("KUV_TEST_UNSET", std::nullopt);

  EXPECT_EQ(environmentValue("kuv_Test_variable", kDosRules), "plain");
  if (kWindowsHost) {
    // The host looks names up without regard to their case, under every set of rules.
    EXPECT_EQ(environmentValue("kuv_test_variable", kPosixRules), "plain");
    EXPECT_EQ(environmentValue("kuv_test_variable", kWindowsRules), "plain");
  } else {
    EXPECT_EQ(environmentValue("kuv_test_variable", kPosixRules), "");
  }
  EXPECT_EQ(environmentValue("KUV_TEST_VARIABLE", kWindowsRules), "plain");
  EXPECT_EQ(environmentValue("KUV_TEST_VARIABLE", kPosixRules), "plain");
  EXPECT_EQ(environmentValue("KUV_TEST_UNSET", kDosRules), "");
  // DOS compares 31 bytes of the name and keeps 255 of the value.
  EXPECT_EQ(environmentValue(longName + "_AND_MORE", kDosRules), std::string(255, 'v'));
  EXPECT_EQ(environmentValue(longName + "_AND_MORE", kPosixRules), "");
  EXPECT_EQ(environmentValue(longName, kPosixRules), std::string(4095, 'v'));
  EXPECT_EQ(environmentValue(longName + "_AND_MORE", kWindowsRules), "");
  EXPECT_EQ(environmentValue(longName, kWindowsRules), std::string(4095, 'v'));
  // A lead byte in the 31st place loses its second byte; the pair is not upper-cased.
  // Windows keeps the environment in UTF-16, where a lone lead byte is no character.
  if (!kWindowsHost) {
    // The text before the pair is 30 bytes, so 0x81 is byte 31 and 0x61 would be byte 32. The key
    // stops after the lead byte and equals the name set above.
    EXPECT_EQ(environmentValue("kuv_test_variable_with_a_pair_\x81\x61", kDosRules), "lead");
  }
  // 0x61 is "a" on its own; folded to 0x41 the key would name another variable, so the pair has to
  // be copied whole.
  EnvironmentOverride lower("KUV_\x81\x61", std::string("pair kept"));
  EXPECT_EQ(environmentValue("kuv_\x81\x61", kDosRules), "pair kept");
}

TEST(FileSearchTest, SearchGoesPastFoldersNamedLikeTheFile) {
  KUV_SKIP_ON_WINDOWS("a drive name holds the \":\" that separates POSIX lists");
  SearchFixture fixture(std::nullopt, std::nullopt);
  ASSERT_TRUE(makeFolder("a"));
  ASSERT_TRUE(makeFolder("a/p.mtx"));
  // A folder of the wanted name in the current directory too, so the first place, the name itself,
  // has to be passed over as well.
  ASSERT_TRUE(makeFolder("p.mtx"));
  ASSERT_TRUE(makeFolder("b"));
  writeFile("b/p.mtx", "KUV_MATRIX");
  const std::string list = fixture.at("a") + ":" + fixture.at("b") + "/";
  EXPECT_EQ(searchDirectoryList("p.mtx", "", list, kPosixRules), fixture.at("b/p.mtx"));
  EXPECT_EQ(searchDirectoryList("q.mtx", "", list, kPosixRules), "");
  // An empty entry is the current directory, and a path in the name stays.
  EXPECT_EQ(searchDirectoryList("p.mtx", "", ":", kPosixRules), "");
  EXPECT_EQ(searchDirectoryList("b/p.mtx", "", "/nowhere", kPosixRules), "b/p.mtx");
}

TEST(FileSearchTest, SupportFilesComeFromHereThenPathThenKuvPath) {
  SearchFixture fixture("path", "kuvpath1:kuvpath2");
  ASSERT_TRUE(makeFolder("path"));
  ASSERT_TRUE(makeFolder("kuvpath1"));
  ASSERT_TRUE(makeFolder("kuvpath2"));
  writeFile("here.tbl", "");
  writeFile("path/here.tbl", "");
  writeFile("path/both.tbl", "");
  writeFile("kuvpath1/both.tbl", "");
  writeFile("kuvpath2/both.tbl", "");
  writeFile("kuvpath2/last.tbl", "");
  EXPECT_EQ(findSupportFile("here.tbl", "", kPosixRules), "here.tbl");
  EXPECT_EQ(findSupportFile("both.tbl", "", kPosixRules), "path/both.tbl");
  EXPECT_EQ(findSupportFile("last.tbl", "", kPosixRules), "kuvpath2/last.tbl");
  EXPECT_EQ(findSupportFile("none.tbl", "", kPosixRules), "");
}

TEST(FileSearchTest, NamesInAnyCaseAreFoundPlaceByPlace) {
  KUV_SKIP_ON_WINDOWS("names that differ only in case cannot stand side by side");
  SearchFixture fixture("path", "kuvpath");
  ASSERT_TRUE(makeFolder("path"));
  ASSERT_TRUE(makeFolder("kuvpath"));
  ASSERT_TRUE(makeFolder("kuvpath/LOOKS"));
  writeFile("WARM.TBL", "");
  writeFile("kuvpath/warm.tbl", "");
  writeFile("path/SEPIA.MTX", "");
  writeFile("path/sepia.mtx", "");
  writeFile("kuvpath/sepia.mtx", "");
  writeFile("kuvpath/LOOKS/PASTEL_S.TBL", "");
  // A place is tried in every way before the next: DOS found WARM.TBL here first.
  EXPECT_EQ(findSupportFile("warm.tbl", ".tbl", kPosixRules), "WARM.TBL");
  // In one folder the exact name wins.
  EXPECT_EQ(findSupportFile("sepia.mtx", ".mtx", kPosixRules), "path/sepia.mtx");
  // Neither stored name equals this one, so both match by ignoring case; SEPIA.MTX is the one
  // expected.
  EXPECT_EQ(findSupportFile("Sepia.mtx", ".mtx", kPosixRules), "path/SEPIA.MTX");
  // The DOS name of this word is "looks\pastel_s.tbl": the base name is cut from 11 bytes to 8,
  // the "\" becomes "/", and the result is matched without regard to case.
  EXPECT_EQ(findSupportFile("looks\\pastel_soft.tbl", ".tbl", kPosixRules),
            "kuvpath/LOOKS/PASTEL_S.TBL");
}

TEST(FileSearchTest, UnsetKuvPathSearchesPathAlone) {
  SearchFixture fixture(std::nullopt, std::nullopt);
  ASSERT_TRUE(makeFolder("path"));
  writeFile("path/p.opr", "");
  // With both variables unset the lists are empty and just the name itself is tried, so the file
  // in "path" is missed.
  EXPECT_EQ(findSupportFile("p.opr", "", kPosixRules), "");
  EnvironmentOverride path("PATH", std::string("path"));
  EXPECT_EQ(findSupportFile("p.opr", "", kPosixRules), "path/p.opr");
}

struct SectionCase {
  std::string library;
  std::string section;
  PathRules rules;
  std::optional<std::string> nextLine;  // nullopt: not found
};

TEST(LibrarySectionTest, FindsTheLineAfterTheFirstMatchingHeader) {
  const std::string wide(80, 'W');
  const std::string wider = wide + "X";
  // In "A.MTX\r\n\r\n" an empty line follows the header, which counts as found with "" as the next
  // line. A 0x1A right after the header ends the text under the DOS rules, so nothing follows. The
  // 81-byte header equals the 80-byte section under DOS because the line is read with a limit of
  // 80, and its last byte is dropped, not left for the next read.
  const SectionCase cases[] = {
      {"PASTEL.MTX\r\nKUV_MATRIX\r\n", "pastel.mtx", kDosRules, "KUV_MATRIX"},
      {"; comment\r\n\r\npastel.MTX\r\nKUV_MATRIX\r\n", "PASTEL.mtx", kDosRules, "KUV_MATRIX"},
      {"A.MTX\r\nfirst\r\nA.MTX\r\nsecond\r\n", "a.mtx", kDosRules, "first"},
      {"A.MTX \r\nKUV_MATRIX\r\n", "A.MTX", kDosRules, std::nullopt},
      {" A.MTX\r\nKUV_MATRIX\r\n", "A.MTX", kDosRules, std::nullopt},
      {"B.MTX\r\nKUV_MATRIX\r\n", "A.MTX", kDosRules, std::nullopt},
      // A header with nothing after it is not found, with or without its line end.
      {"B.MTX\r\nx\r\nA.MTX\r\n", "A.MTX", kDosRules, std::nullopt},
      {"B.MTX\r\nx\r\nA.MTX", "A.MTX", kDosRules, std::nullopt},
      {"A.MTX\r\n\r\n", "A.MTX", kDosRules, ""},
      {"A.MTX\r\n\x1AKUV_MATRIX\r\n", "A.MTX", kDosRules, std::nullopt},
      // LF-only lines are lines under POSIX only.
      {"A.MTX\nKUV_MATRIX\n", "A.MTX", kPosixRules, "KUV_MATRIX"},
      {"A.MTX\nKUV_MATRIX\n", "A.MTX", kDosRules, std::nullopt},
      // DOS compares the first 80 bytes of a header line, POSIX the whole line.
      {wider + "\r\nnext\r\n", wide, kDosRules, "next"},
      {wider + "\r\nnext\r\n", wide, kPosixRules, std::nullopt},
      {wider + "\r\nnext\r\n", wider, kPosixRules, "next"},
  };
  for (const SectionCase& c : cases) {
    TextReader reader(memoryFile(c.library), c.rules, true);
    const bool found = findLibrarySection(reader, c.section, c.rules);
    EXPECT_EQ(found, c.nextLine.has_value()) << c.library;
    if (found && c.nextLine) {
      EXPECT_EQ(reader.readLine(160), c.nextLine) << c.library;
    }
  }
}

// A section has no end mark of its own: its reader is the library's, placed after the header, and
// goes on into whatever follows. A matrix that is too short thus shows as a failed read at the
// next header.
TEST(LibrarySectionTest, ShortSectionReadsOnIntoTheNextHeader) {
  TextReader reader(memoryFile("A.MTX\r\nKUV_MATRIX\r\n1 2\r\n3\r\nB.TBL\r\nKUV_TABLE\r\n"),
                    kDosRules, true);
  ASSERT_TRUE(findLibrarySection(reader, "a.mtx", kDosRules));
  EXPECT_EQ(reader.readLine(80), "KUV_MATRIX");
  EXPECT_EQ(reader.readInteger(), 1);
  EXPECT_EQ(reader.readInteger(), 2);
  EXPECT_EQ(reader.readInteger(), 3);
  EXPECT_FALSE(reader.failed());
  // The fourth read meets "B.TBL", which is no number.
  reader.readInteger();
  EXPECT_TRUE(reader.failed());
}

TEST(OpenSupportFileTest, StandAloneFileReplacesTheName) {
  KUV_SKIP_ON_WINDOWS("a drive name holds the \":\" that separates POSIX lists");
  SearchFixture fixture(std::nullopt, std::nullopt);
  ASSERT_TRUE(makeFolder("kuv"));
  writeFile("kuv/p.mtx", "KUV_MATRIX\r\n");
  // The same name as a section, in the same folder; its first line differs, so the read below
  // shows which of the two was opened.
  writeFile("kuv/KUV.GTH", "p.mtx\r\nKUV_MATRIX from the library\r\n");
  EnvironmentOverride path("PATH", fixture.at("kuv"));
  SupportFile file = openSupportFile("p.mtx", "", kPosixRules);
  EXPECT_EQ(file.name, fixture.at("kuv/p.mtx"));
  EXPECT_EQ(file.reader.readLine(80), "KUV_MATRIX");
}

TEST(OpenSupportFileTest, DosSearchFindsTheFileUnderItsDosPath) {
  KUV_SKIP_ON_WINDOWS("\"D:\\KUV\\pastel.mtx\" is a plain file name only on POSIX");
  // This host takes "D:\KUV\pastel.mtx" for one plain file name.
  SearchFixture fixture("C:\\DOS;D:\\KUV\\", std::nullopt);
  writeFile("D:\\KUV\\pastel.mtx", "KUV_MATRIX\r\n");
  SupportFile file = openSupportFile("pastel.mtx", "", kDosRules);
  EXPECT_EQ(file.name, "D:\\KUV\\pastel.mtx");
  EXPECT_EQ(file.reader.readLine(80), "KUV_MATRIX");
}

TEST(OpenSupportFileTest, LibrarySectionAlongKuvPathKeepsTheName) {
  SearchFixture fixture("nowhere", std::nullopt);
  ASSERT_TRUE(makeFolder("lib"));
  // The section wanted is the second one, its header in another case than the name asked for; the
  // name shown stays as asked and is neither the header nor the library's path.
  writeFile("lib/KUV.GTH", "SEPIA.TBL\r\nKUV_TABLE\r\npastel.MTX\r\nKUV_MATRIX\r\n1 0 0\r\n");
  EnvironmentOverride kuvPath("KUVPATH", fixture.at("lib"));
  SupportFile file = openSupportFile("PASTEL.mtx", "", kPosixRules);
  EXPECT_EQ(file.name, "PASTEL.mtx");
  EXPECT_EQ(file.reader.readLine(80), "KUV_MATRIX");
}

TEST(OpenSupportFileTest, LibraryFromDosHoldsSectionsUnderTheirDosNames) {
  SearchFixture fixture(std::nullopt, "lib");
  ASSERT_TRUE(makeFolder("lib"));
  // Stored in lower case, so the search for KUV.GTH has to match without regard to case as well.
  writeFile("lib/kuv.gth", "PASTEL_S.TBL\r\nfrom the DOS name\r\nLOOKS\\WARM.TBL\r\nwarm\r\n");
  struct Case {
    const char* name;
    const char* firstLine;
  };
  // "pastel_smooth.tbl" matches no header, so the library is opened again from its start and
  // searched for "pastel_s.tbl". "looks\warm.tbl" already matches in the first pass, case aside.
  for (const Case& c :
       {Case{"pastel_smooth.tbl", "from the DOS name"}, Case{"looks\\warm.tbl", "warm"}}) {
    SupportFile file = openSupportFile(c.name, ".tbl", kPosixRules);
    EXPECT_EQ(file.name, c.name);
    EXPECT_EQ(file.reader.readLine(80), c.firstLine) << c.name;
  }
  // This name is its own DOS name, so there is no second pass and the run ends.
  EXPECT_EQ(runEndOf([] { openSupportFile("pastel.tbl", ".tbl", kPosixRules); }).message,
            "\a error: Can't open pastel.tbl\r\n");
}

TEST(OpenSupportFileTest, OnlyTheFirstLibraryIsLookedInto) {
  SearchFixture fixture("first", "second");
  ASSERT_TRUE(makeFolder("first"));
  ASSERT_TRUE(makeFolder("second"));
  writeFile("first/KUV.GTH", "OTHER.MTX\r\nKUV_MATRIX\r\n");
  writeFile("second/KUV.GTH", "P.MTX\r\nKUV_MATRIX\r\n");
  // The search stops at the first KUV.GTH, and a missing section doesn't send it on to the next,
  // though that one holds P.MTX.
  RunEnd end = runEndOf([] { openSupportFile("p.mtx", "", kPosixRules); });
  EXPECT_EQ(end.code, ExitCode::kFile);
  EXPECT_EQ(end.message, "\a error: Can't open p.mtx\r\n");
}

// None of these libraries serves "dir/p.mtx": a header with nothing after it is not found, a
// trailing space makes another name, and "P.MTX" lacks the folder part, which belongs to the
// section name.
TEST(OpenSupportFileTest, MissingEverywhereEndsTheRun) {
  // nullptr: no KUV.GTH at all.
  const char* const libraries[] = {nullptr, "DIR/P.MTX", "DIR/P.MTX\r\n",
                                   "DIR/P.MTX \r\nKUV_MATRIX\r\n", "P.MTX\r\nx\r\n"};
  for (const char* library : libraries) {
    // A new folder each time round, so the library of one case is gone before the next.
    SearchFixture fixture(std::nullopt, std::nullopt);
    if (library != nullptr) {
      writeFile("KUV.GTH", library);
    }
    RunEnd end = runEndOf([] { openSupportFile("dir/p.mtx", "", kPosixRules); });
    EXPECT_EQ(end.code, ExitCode::kFile) << (library ? library : "none");
    EXPECT_EQ(end.message, "\a error: Can't open dir/p.mtx\r\n");
  }
}

TEST(OpenSupportFileTest, FoundFileThatCannotBeOpenedFailsItsFirstRead) {
  SearchFixture fixture(std::nullopt, std::nullopt);
  KUV_SKIP_ON_WINDOWS("no sockets in the file system");
  // A socket is found by its name but can't be opened like a file, so the search succeeds and the
  // opening fails; the run goes on, and the reader reports it at the first read.
  ASSERT_TRUE(makeSocket("p.mtx"));
  SupportFile file = openSupportFile("p.mtx", "", kPosixRules);
  EXPECT_EQ(file.name, "p.mtx");
  EXPECT_FALSE(file.reader.readLine(80).has_value());
}

}  // namespace
}  // namespace kuv
