// Procedure lookup, listing, insertion order and the limits of the argument list.
#include "driver/procedure_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "test_support.h"

namespace kuv {
namespace {

const char kHeading[] = "\aKUV.PRC procedures list:\r\n";

// A scratch current directory holding `procedures` as KUV.PRC (nullptr: none),
// with no PATH or KUVPATH to find another.
struct ProcedureFixture {
  // The members are constructed before this body runs, so the file is written into the scratch
  // folder.
  explicit ProcedureFixture(const char* procedures) {
    if (procedures != nullptr) {
      writeFile("KUV.PRC", procedures);
    }
  }
  ScratchFolder folder;
  EnvironmentOverride path{"PATH", std::nullopt};
  EnvironmentOverride kuvPath{"KUVPATH", std::nullopt};
  CapturedConsole console;
};

// The list as the word loop leaves it after reading slot nextWord - 1.
ArgumentList listOf(const std::vector<std::string>& words, std::size_t nextWord) {
  ArgumentList arguments;
  for (std::size_t i = 0; i < words.size() && i < kArgumentSlots; ++i) {
    arguments.words[i] = words[i];
  }
  // Keeps the full number of words even when it exceeds the slots, as the real list does after an
  // overflow.
  arguments.wordCount = words.size();
  arguments.nextWord = nextWord;
  return arguments;
}

std::vector<std::string> storedWords(const ArgumentList& arguments) {
  std::vector<std::string> words;
  // wordCount can be larger than the array, so the smaller of the two limits the loop.
  for (std::size_t i = 0; i < std::min(arguments.wordCount, kArgumentSlots); ++i) {
    words.push_back(arguments.words[i]);
  }
  return words;
}

TEST(ProcedureFileTest, MatchesNameAfterLeadingBlanksAndBeforeOneBlank) {
  struct Case {
    const char* name;
    const char* line;
    std::size_t position;
  };
  // Positions count from 1: "PASTEL" and one blank take seven characters, so the text starts at 8,
  // and a second blank does not move it. A tab serves neither as a leading blank nor as the
  // separator. An empty name matches nothing, since the character tested for the separator is then
  // the first one that is not a blank. '[' and '{' differ by the same bit as upper and lower case
  // letters, which a careless fold would treat as equal.
  const Case cases[] = {
      {"PASTEL", "PASTEL -as0.8", 8},
      {"pastel", "PASTEL -as0.8", 8},
      {"PASTEL", "   Pastel -a", 11},
      {"PASTEL", "PASTEL  -a", 8},
      {"PASTEL", "PASTEL ", 8},
      {"PASTEL", "PASTEL", 0},
      {"PASTEL", "PASTELX -a1", 0},
      {"PASTELX", "PASTEL -a1", 0},
      {"PASTEL", "PASTEL\t-a1", 0},
      {"PASTEL", "\tPASTEL -a1", 0},
      {"PASTEL", "", 0},
      {"PASTEL", "      ", 0},
      {"", "  -a1", 0},
      {"", " ", 0},
      {"[1]", "{1} -a1", 0},  // only a..z fold
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchProcedureLine(c.name, c.line), c.position) << c.name << " in '" << c.line << "'";
  }
}

TEST(ProcedureFileTest, InsertsWordsSoTheyAreReadInReverse) {
  ProcedureFixture fixture("PASTEL -as0.8 -bs10\r\n");
  // Slot 1 has been read, so the insertion happens at slot 2 and pushes "-g1.2", "a" and "b" up by
  // two.
  ArgumentList arguments = listOf({"-pPASTEL", "-g1.2", "a", "b"}, 2);
  expandProcedure("PASTEL", arguments, fixture.console.file(), kPosixRules);
  EXPECT_EQ(fixture.console.text(), "PASTEL: -as0.8 -bs10\r\n");
  const std::vector<std::string> expected = {"-pPASTEL", "-bs10", "-as0.8", "-g1.2", "a", "b"};
  EXPECT_EQ(storedWords(arguments), expected);
  EXPECT_EQ(arguments.wordCount, 6U);
  // Unchanged, so the next word read is "-bs10", the last one of the procedure.
  EXPECT_EQ(arguments.nextWord, 2U);
}

TEST(ProcedureFileTest, LooksUpTheLastDefiningLine) {
  struct Case {
    const char* procedures;
    const char* name;
    PathRules rules;
    const char* echo;
    std::vector<std::string> words;  // in the order they will be read
  };
  // The text after the name is 41 characters long, so the 40-byte cut removes just the final 5.
  // The string must outlive the table, which keeps a pointer into it.
  const std::string cut = "SOFT -a1.2 -b10 -g0.9 -q16 -as1.1 -bs20 -gv1.5\r\n";
  // The echo repeats the name as the caller typed it and the text with all its blanks, while the
  // words are split at blanks only. Under DOS rules the lone LF is an ordinary character, so both
  // definitions form one line and the words contain the LF.
  const Case cases[] = {
      {"PASTEL -as0.8\r\n", "pastel", kPosixRules, "pastel: -as0.8", {"-as0.8"}},
      {"SOFT -a0.9\r\nHARD -a2\r\nSOFT -a0.8\r\nOTHER x\r\n",
       "SOFT",
       kPosixRules,
       "SOFT: -a0.8",
       {"-a0.8"}},
      {"  SOFT  -a0.8\r\n", "SOFT", kPosixRules, "SOFT:  -a0.8", {"-a0.8"}},
      {"SOFT  -a1   -b2   \r\n", "SOFT", kPosixRules, "SOFT:  -a1   -b2   ", {"-b2", "-a1"}},
      {"SOFT -a1\t-b2\r\n", "SOFT", kPosixRules, "SOFT: -a1\t-b2", {"-a1\t-b2"}},
      {"SOFT in out\r\n", "SOFT", kPosixRules, "SOFT: in out", {"out", "in"}},
      // Cut at 40 bytes, in the middle of a word.
      {cut.c_str(),
       "SOFT",
       kPosixRules,
       "SOFT: -a1.2 -b10 -g0.9 -q16 -as1.1 -bs20 -gv1.",
       {"-gv1.", "-bs20", "-as1.1", "-q16", "-g0.9", "-b10", "-a1.2"}},
      // Ctrl-Z ends the file.
      {"SOFT -a1\r\n\x1ASOFT -a2\r\n", "SOFT", kPosixRules, "SOFT: -a1", {"-a1"}},
      // A lone LF ends a line under POSIX only; a lone CR under both.
      {"SOFT -a1\nSOFT -a2\n", "SOFT", kPosixRules, "SOFT: -a2", {"-a2"}},
      {"SOFT -a1\nSOFT -a2\n", "SOFT", kDosRules, "SOFT: -a1\nSOFT -a2\n", {"-a2\n", "-a1\nSOFT"}},
      {"SOFT -a1\rSOFT -a2", "SOFT", kDosRules, "SOFT: -a2", {"-a2"}},
  };
  for (const Case& c : cases) {
    ProcedureFixture fixture(c.procedures);
    // The list holds only the -p word, already read, so everything after slot 1 comes from the
    // procedure.
    ArgumentList arguments = listOf({"-p"}, 2);
    expandProcedure(c.name, arguments, fixture.console.file(), c.rules);
    EXPECT_EQ(fixture.console.text(), std::string(c.echo) + "\r\n") << c.procedures;
    std::vector<std::string> expected = {"-p"};
    expected.insert(expected.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(storedWords(arguments), expected) << c.procedures;
  }
}

TEST(ProcedureFileTest, UndefinedOrEmptyProcedureEndsWithTheListing) {
  struct Case {
    const char* procedures;
    const char* name;
    const char* lines;  // the listing after its heading
  };
  // The first two files have no line with the name followed by a blank. In the third the last
  // definition has an empty text, which hides the earlier -a1 and counts as undefined. The listing
  // still shows every line.
  const Case cases[] = {
      {"PASTELX -a1\r\n", "PASTEL", "PASTELX -a1\r\n"},
      {"PASTEL\r\n; no blank\r\n", "PASTEL", "PASTEL\r\n; no blank\r\n"},
      {"PASTEL -a1\r\npastel \r\n", "PASTEL", "PASTEL -a1\r\npastel \r\n"},
      {"", "Pastel", ""},
  };
  for (const Case& c : cases) {
    ProcedureFixture fixture(c.procedures);
    ArgumentList arguments = listOf({"-p"}, 2);
    RunEnd end =
        runEndOf([&] { expandProcedure(c.name, arguments, fixture.console.file(), kPosixRules); });
    EXPECT_EQ(end.code, ExitCode::kCommandLine) << c.procedures;
    EXPECT_EQ(end.message,
              std::string(" error: Undefined procedure: ") + c.name + "\r\n" + kHeading + c.lines);
    // The run ends before the echo and before any insertion, so the console is empty and the list
    // unchanged.
    EXPECT_EQ(fixture.console.text(), "");
    EXPECT_EQ(arguments.wordCount, 1U);
  }
}

TEST(ProcedureFileTest, EmptyNameListsTheFileAsRead) {
  // 205 characters, well over the 160 that are kept of a line.
  const std::string longLine = "LONG " + std::string(200, 'x');
  struct Case {
    std::string procedures;
    PathRules rules;
    std::string lines;
  };
  // Each listed line gets its own CR LF, also a last line that had none, and blank lines and notes
  // are listed too. Ctrl-Z ends the input, so the z after it does not appear. The two mixed files
  // differ only in the lone LF, which separates lines under POSIX rules and stays inside the line
  // under DOS rules.
  const Case cases[] = {
      {"", kPosixRules, ""},
      {"A -a1\r\n\r\n  ; note\r\nB", kPosixRules, "A -a1\r\n\r\n  ; note\r\nB\r\n"},
      {longLine + "\r\nC\r\n", kPosixRules, longLine.substr(0, 160) + "\r\nC\r\n"},
      {"A\nB\rC\x1Az\r\n", kPosixRules, "A\r\nB\r\nC\r\n"},
      {"A\nB\rC\r\n", kDosRules, "A\nB\r\nC\r\n"},
  };
  for (const Case& c : cases) {
    ProcedureFixture fixture(c.procedures.c_str());
    ArgumentList arguments = listOf({"-p"}, 2);
    RunEnd end = runEndOf([&] { expandProcedure("", arguments, fixture.console.file(), c.rules); });
    EXPECT_EQ(end.code, ExitCode::kCommandLine) << c.procedures;
    EXPECT_EQ(end.message, kHeading + c.lines) << c.procedures;
  }
}

// Calls the listing directly on a reader over memory, so neither the search nor a file on disk
// takes part.
TEST(ProcedureFileTest, ListingReadsTheReaderItIsGiven) {
  TextReader reader(memoryFile("A -a1\r\nB -b2"), kDosRules, true);
  EXPECT_EQ(listProcedures(reader), std::string(kHeading) + "A -a1\r\nB -b2\r\n");
}

TEST(ProcedureFileTest, DefinitionsAreWhatAnExpansionReads) {
  const char* const files[] = {
      "SOFT -a0.9\r\nhard -a2\r\nsoft -a0.8\r\n  OTHER  x y\r\n",
      "SOFT -a1.2 -b10 -g0.9 -q16 -as1.1 -bs20 -gv1.5 -qv8\r\n",
      "A -a1\r\n\x1AZ -b2\r\n",  // Ctrl-Z ends the text
      "A -a1\nB -b2\rC -q4",
  };
  for (const char* procedures : files) {
    TextReader reader(memoryFile(procedures), kPosixRules, true);
    const std::vector<ProcedureDefinition> defined = readProcedureDefinitions(reader);
    ASSERT_FALSE(defined.empty()) << procedures;
    for (const ProcedureDefinition& definition : defined) {
      ProcedureFixture fixture(procedures);
      ArgumentList arguments = listOf({"-p"}, 2);
      expandProcedure(definition.name, arguments, fixture.console.file(), kPosixRules);
      EXPECT_EQ(fixture.console.text(), definition.name + ": " + definition.text + "\r\n");
    }
  }
  // The first definition's place and spelling, the last one's text and line; a lone word
  // defines none.
  TextReader reader(memoryFile("soft -a1\r\nHARD -a2\r\n\r\nLONE\r\nSOFT -a3\r\nX \r\n"),
                    kPosixRules, true);
  const std::vector<ProcedureDefinition> defined = readProcedureDefinitions(reader);
  ASSERT_EQ(defined.size(), 3U);
  EXPECT_EQ(defined[0].name + "|" + defined[0].text + "|" + std::to_string(defined[0].line),
            "soft|-a3|4");
  EXPECT_EQ(defined[1].name + "|" + defined[1].text + "|" + std::to_string(defined[1].line),
            "HARD|-a2|1");
  EXPECT_EQ(defined[2].name + "|" + defined[2].text + "|" + std::to_string(defined[2].line),
            "X||5");
}

TEST(ProcedureFileTest, MissingProcedureFileEndsWithExitTwo) {
  // The file is opened before the name is looked at, so the listing request fails in the same way
  // as a lookup.
  const char* const names[] = {"", "PASTEL"};
  for (const char* name : names) {
    ProcedureFixture fixture(nullptr);
    ASSERT_TRUE(makeFolder("KUV.PRC"));                 // a folder is not the file
    writeFile("KUV.GTH", "KUV.PRC\r\nPASTEL -a1\r\n");  // and no library holds it
    ArgumentList arguments = listOf({"-p"}, 2);
    RunEnd end =
        runEndOf([&] { expandProcedure(name, arguments, fixture.console.file(), kPosixRules); });
    EXPECT_EQ(end.code, ExitCode::kFile) << name;
    EXPECT_EQ(end.message, "\a error: Can't open 'KUV.PRC'\r\n") << name;
  }
}

TEST(ProcedureFileTest, UnopenableProcedureFileEndsWithExitTwo) {
  ProcedureFixture fixture(nullptr);
  KUV_SKIP_ON_WINDOWS("no sockets in the file system");
  // A socket exists under the right name but cannot be opened as a file, which separates this case
  // from a file that is not found.
  ASSERT_TRUE(makeSocket("KUV.PRC"));
  ArgumentList arguments = listOf({"-p"}, 2);
  RunEnd end =
      runEndOf([&] { expandProcedure("PASTEL", arguments, fixture.console.file(), kPosixRules); });
  EXPECT_EQ(end.code, ExitCode::kFile);
  EXPECT_EQ(end.message, "\a error: Can't open 'KUV.PRC'\r\n");
}

TEST(ProcedureFileTest, ProcedureFileFoundAlongPathAndKuvPath) {
  const char* const variables[] = {"PATH", "KUVPATH"};
  for (const char* variable : variables) {
    ProcedureFixture fixture(nullptr);
    ASSERT_TRUE(makeFolder("kuv"));
    writeFile("kuv/KUV.PRC", "SOFT -a0.9\r\n");
    // Takes the place of the fixture's unset variable for this turn only and is undone before the
    // fixture. The first entry does not exist, so the search has to go on to the second.
    EnvironmentOverride list(variable, "/nowhere:" + fixture.folder.path() + "/kuv");
    ArgumentList arguments = listOf({"-pSOFT"}, 2);
    expandProcedure("SOFT", arguments, fixture.console.file(), kPosixRules);
    EXPECT_EQ(arguments.words[1], "-a0.9") << variable;
  }
}

// w1, w2, ... up to w`count`.
std::vector<std::string> numberedWords(std::size_t count) {
  std::vector<std::string> words;
  for (std::size_t i = 1; i <= count; ++i) {
    words.push_back("w" + std::to_string(i));
  }
  return words;
}

TEST(ProcedureFileTest, WordsPastTheLastSlotAreDroppedButCounted) {
  struct Case {
    std::size_t wordCount;  // words w1.. stored before
    std::size_t nextWord;
    std::vector<std::string> tail;  // slots from nextWord on afterwards
  };
  // In the first row a goes to slot 39, b pushes it to 40, and c pushes b to 40 and a out, leaving
  // c and b. With nextWord at 41 no slot is left, so nothing is stored.
  const Case cases[] = {
      {39, 39, {"c", "b"}},  // a pushed out, w39 too
      {38, 38, {"c", "b", "a"}}, {38, 37, {"c", "b", "a", "w37"}},
      {40, 40, {"c"}},           {40, 41, {}},  // the -p word stood in slot 40
  };
  for (const Case& c : cases) {
    ProcedureFixture fixture("ABC a b c\r\n");
    ArgumentList arguments = listOf(numberedWords(c.wordCount), c.nextWord);
    expandProcedure("ABC", arguments, fixture.console.file(), kPosixRules);
    // Three words are added to the count whether or not they found a slot.
    EXPECT_EQ(arguments.wordCount, c.wordCount + 3) << c.nextWord;
    std::vector<std::string> expected = numberedWords(c.nextWord - 1);
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    // Pads with empty strings, because the comparison covers all 40 slots, including the unused
    // ones.
    expected.resize(kArgumentSlots);
    EXPECT_EQ(std::vector<std::string>(arguments.words.begin(), arguments.words.end()), expected)
        << c.nextWord;
  }
}

TEST(ProcedureFileTest, SelfCallingProcedureGrowsTheListPastForty) {
  ProcedureFixture fixture("LOOP -a1 -pLOOP\r\n");
  ArgumentList arguments = listOf({"-pLOOP", "in", "out"}, 1);
  int expansions = 0;
  // The word loop: stop once the list outgrew its slots, else read the next word.
  while (arguments.nextWord <= arguments.wordCount && arguments.wordCount <= kArgumentSlots) {
    std::string word = arguments.words[arguments.nextWord - 1];
    // Must come before the expansion, so that the new words go in behind the word just read and
    // not in front of it.
    ++arguments.nextWord;
    if (word.rfind("-p", 0) == 0) {
      expandProcedure(word.substr(2), arguments, fixture.console.file(), kPosixRules);
      ++expansions;
    }
  }
  // Each turn reads one word and adds two: 3 + 2 * 19 = 41 words, and nextWord goes from 1 to 20.
  // After 18 turns the count is 39, still within the slots.
  EXPECT_EQ(expansions, 19);
  EXPECT_EQ(arguments.wordCount, 41U);
  EXPECT_EQ(arguments.nextWord, 20U);
  // Slot 20 holds the next call, not yet read; the 19 copies of -a1 fill slots 21 to 39.
  EXPECT_EQ(arguments.words[19], "-pLOOP");
  EXPECT_EQ(arguments.words[38], "-a1");
  EXPECT_EQ(arguments.words[39], "in");  // and "out" was pushed out
  std::string echoes;
  for (int i = 0; i < expansions; ++i) {
    echoes += "LOOP: -a1 -pLOOP\r\n";
  }
  EXPECT_EQ(fixture.console.text(), echoes);
}

}  // namespace
}  // namespace kuv
