// Table files read into three channel tables, their refusals, and the report of the file used.
#include "files/table_files.h"

#include <gtest/gtest.h>

#include <optional>

#include "test_support.h"

namespace kuv {
namespace {

// The parsing tests hand texts to parseTransformTable through parsed(), while the loading tests
// write files in a scratch folder and call loadTransformTable, so that the search and the report
// are covered as well. Table contents come from numbers(), whose start argument gives a table or
// file a first entry that tells it apart. Refusals end the run, so those calls are wrapped in
// runEndOf, which hands back the exit code and the message to compare.
struct ThreeTables {
  ChannelTable first{};
  ChannelTable second{};
  ChannelTable third{};
};

// Values wrap at 256: numbers(3, 255) gives "255 0 1 ". Sixteen go on a line, and the text ends in
// a line end or a space, so whatever a test appends starts a new token.
std::string numbers(int count, int start = 0) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += std::to_string((start + i) % 256) + (i % 16 == 15 ? "\r\n" : " ");
  }
  return text;
}

ChannelTable identity() {
  ChannelTable table{};
  for (int i = 0; i < 256; ++i) {
    table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  }
  return table;
}

// Filled with 7 first, so that entries left alone show.
ThreeTables parsed(const std::string& text, const PathRules& rules = kPosixRules) {
  ThreeTables tables;
  tables.first.fill(7);
  tables.second.fill(7);
  tables.third.fill(7);
  TextReader reader(memoryFile(text), rules, true);
  parseTransformTable(reader, "t.tbl", tables.first, tables.second, tables.third);
  return tables;
}

TEST(TransformTableTest, ReadsThreeTablesInTurn) {
  ThreeTables tables = parsed("KUV_TABLE\r\n" + numbers(768));
  EXPECT_EQ(tables.first, identity());
  EXPECT_EQ(tables.second, identity());
  EXPECT_EQ(tables.third, identity());

  // Each block of 256 starts one higher than the last, so tables filled in the wrong order would
  // show, which three equal tables cannot reveal.
  tables = parsed("KUV_TABLE\n" + numbers(256) + numbers(256, 1) + numbers(256, 2) + "oops");
  EXPECT_EQ(tables.first[0], 0);
  EXPECT_EQ(tables.second[0], 1);
  EXPECT_EQ(tables.third[255], 1);  // (255 + 2) mod 256; what follows is never read
}

TEST(TransformTableTest, StoresTheLowEightBits) {
  ThreeTables tables = parsed("KUV_TABLE\r\n256 300 -1 $FF 255 -256 $1FF +3 65535");
  // 300 - 256 is 44; -256 is 0xFF00 in 16 bits, whose low byte is 0; 65535 comes back from
  // readInteger as -1 and is stored as 255.
  const int expected[] = {0, 44, 255, 255, 255, 0, 255, 3, 255};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(tables.first[i], expected[i]) << "entry " << i;
  }
}

TEST(TransformTableTest, NumbersMissingAtTheEndAreZero) {
  // 300 numbers fill the first table and 44 entries of the second. The Ctrl-Z ends the text there,
  // so the rest must be 0, neither 1 2 3 nor the 7 they were filled with. It is a literal of its
  // own because "\x1a1" would be read as one longer hex escape.
  ThreeTables tables = parsed("KUV_TABLE\r\n" + numbers(300) + "\x1a" + "1 2 3");
  EXPECT_EQ(tables.first, identity());
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(tables.second[i], i < 44 ? i : 0) << "entry " << i;
    EXPECT_EQ(tables.third[i], 0) << "entry " << i;
  }
}

TEST(TransformTableTest, RefusesWrongKeywordsAndTokens) {
  const std::string body = numbers(768);
  // The first seven texts fail at the keyword line, the last three at a number: a fraction, a bad
  // token as the 768th and last entry, and a decimal one above the largest allowed.
  const std::string cases[] = {
      "kuv_table\r\n" + body,
      "KUV_TABLE \r\n" + body,
      "KUV_TABLES\r\n" + body,
      " KUV_TABLE\r\n" + body,
      "KUV_TABLE " + body,
      "\r\nKUV_TABLE\r\n" + body,
      "",
      "KUV_TABLE\r\n" + numbers(100) + "12.5 " + numbers(668),
      "KUV_TABLE\r\n" + numbers(767) + "x",
      "KUV_TABLE\r\n2147483648",
  };
  for (const std::string& text : cases) {
    RunEnd end = runEndOf([&] { parsed(text); });
    EXPECT_EQ(end.code, ExitCode::kFile) << text.substr(0, 20);
    EXPECT_EQ(end.message, "\a error: Invalid t.tbl\r\n") << text.substr(0, 20);
  }
  // Under DOS a lone LF is part of the keyword line.
  EXPECT_EQ(runEndOf([&] { parsed("KUV_TABLE\n" + body, kDosRules); }).message,
            "\a error: Invalid t.tbl\r\n");
}

TEST(LoadTransformTableTest, EmptyNameLeavesTheTables) {
  CapturedConsole console;
  ThreeTables tables;
  std::string name;
  loadTransformTable(name, "RGB", tables.first, tables.second, tables.third, console.file(),
                     kPosixRules);
  EXPECT_EQ(tables.first, ChannelTable{});
  EXPECT_EQ(console.text(), "");
}

TEST(LoadTransformTableTest, ReportsTheFileUsed) {
  ScratchFolder folder;
  writeFile("sepia.tbl", "KUV_TABLE\r\n" + numbers(768, 5));
  CapturedConsole console;
  ThreeTables tables;
  std::string name = "sepia.tbl";
  loadTransformTable(name, "HSV", tables.first, tables.second, tables.third, console.file(),
                     kPosixRules);
  // The third table starts at number 512, and (512 + 5) mod 256 is 5.
  EXPECT_EQ(tables.third[0], 5);
  EXPECT_EQ(console.text(), "using HSV transform table : sepia.tbl\r\n");
}

TEST(LoadTransformTableTest, NamesTheFileFoundAlongThePath) {
  ScratchFolder folder;
  ASSERT_TRUE(makeFolder("lib"));
  writeFile("lib/sepia.tbl", "KUV_TABLE\r\n" + numbers(768, 5));
  writeFile("lib/bad.tbl", "KUV_TABLE\r\nx\r\n");
  EnvironmentOverride path("PATH", std::string("lib"));
  CapturedConsole console;
  ThreeTables tables;
  loadTransformTable("sepia.tbl", "RGB", tables.first, tables.second, tables.third, console.file(),
                     kPosixRules);
  EXPECT_EQ(console.text(), "using RGB transform table : lib/sepia.tbl\r\n");
  RunEnd end = runEndOf([&] {
    loadTransformTable("bad.tbl", "HSV", tables.first, tables.second, tables.third, console.file(),
                       kPosixRules);
  });
  EXPECT_EQ(end.message, "\a error: Invalid lib/bad.tbl\r\n");
}

TEST(LoadTransformTableTest, LibrarySections) {
  ScratchFolder folder;
  // Each section is a header line with the file's name, then the text of a table file. Only the
  // last one ends with the library itself, which is what lets it run short.
  writeFile("KUV.GTH", "SHORT.TBL\r\nKUV_TABLE\r\n" + numbers(300) +
                           "\r\nFULL.TBL\r\nKUV_TABLE\r\n" + numbers(768, 9) +
                           "LAST.TBL\r\nKUV_TABLE\r\n1 2 3\r\n");
  CapturedConsole console;
  ThreeTables tables;
  std::string name = "full.tbl";
  loadTransformTable(name, "RGB", tables.first, tables.second, tables.third, console.file(),
                     kPosixRules);
  EXPECT_EQ(tables.first[0], 9);
  name = "Last.tbl";  // runs short at the end of the library: zeros
  loadTransformTable(name, "RGB", tables.first, tables.second, tables.third, console.file(),
                     kPosixRules);
  EXPECT_EQ(tables.first[2], 3);
  EXPECT_EQ(tables.first[3], 0);
  EXPECT_EQ(console.text(),
            "using RGB transform table : full.tbl\r\nusing RGB transform table : Last.tbl\r\n");

  // Running short into the next section's header line is an error.
  name = "short.tbl";
  // After its 300 numbers the next token is "FULL.TBL", which is not an integer, so the read fails
  // instead of giving zeros.
  RunEnd end = runEndOf([&] {
    loadTransformTable(name, "RGB", tables.first, tables.second, tables.third, console.file(),
                       kPosixRules);
  });
  EXPECT_EQ(end.code, ExitCode::kFile);
  EXPECT_EQ(end.message, "\a error: Invalid short.tbl\r\n");
}

}  // namespace
}  // namespace kuv
