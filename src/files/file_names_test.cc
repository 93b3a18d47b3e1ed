// Names completed with their extension, and the DOS cuts and Shift-JIS lead bytes.
#include "files/file_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/code_page.h"

namespace kuv {
namespace {

struct NameCase {
  const char* path;
  const char* extension;
  bool replace;
  PathRules rules;
  const char* built;
};

TEST(FileNamesTest, BuildsNamesWithDefaultOrReplacedExtension) {
  const NameCase cases[] = {
      {"CAT", ".q0", false, kDosRules, "CAT.q0"},
      {"CAT.", ".q0", false, kDosRules, "CAT.q0"},
      {"CAT.RAW", ".q0", false, kDosRules, "CAT.RAW"},
      {"C:\\A.B\\CAT", ".q0", false, kDosRules, "C:\\A.B\\CAT.q0"},
      {"photo.tiff", ".q0", false, kDosRules, "photo.tif"},
      {"a.b.c", ".q0", false, kDosRules, "a.b.c"},
      {"verylongname.q0", ".q0", false, kDosRules, "verylong.q0"},
      {"CAT.RAW", ".fal", true, kDosRules, "CAT.fal"},
      {"C:\\PIC\\CAT.q0", ".fal", true, kDosRules, "C:\\PIC\\CAT.fal"},
      {"C:CAT", ".q0", false, kDosRules, "C:CAT.q0"},
      // Under POSIX "\" and ":" are ordinary and nothing is cut.
      {"CAT", ".q0", false, kPosixRules, "CAT.q0"},
      {"dir.d/CAT", ".q0", false, kPosixRules, "dir.d/CAT.q0"},
      {"photo.tiff", ".q0", false, kPosixRules, "photo.tiff"},
      {"verylongname.q0", ".fal", true, kPosixRules, "verylongname.fal"},
      {"a\\b.c:d", ".q0", false, kPosixRules, "a\\b.c:d"},
      {"x:y\\z", ".q0", false, kPosixRules, "x:y\\z.q0"},
      {"/abs/pic.", ".q0", false, kPosixRules, "/abs/pic.q0"},
      {"./pic", ".q0", false, kPosixRules, "./pic.q0"},
      // Windows: the DOS separators and "/" too, and nothing is cut.
      {"C:\\A.B\\CAT", ".q0", false, kWindowsRules, "C:\\A.B\\CAT.q0"},
      {"C:CAT", ".q0", false, kWindowsRules, "C:CAT.q0"},
      {"dir.d/CAT", ".q0", false, kWindowsRules, "dir.d/CAT.q0"},
      {"a.b\\c.d/e", ".q0", false, kWindowsRules, "a.b\\c.d/e.q0"},
      {"photo.tiff", ".q0", false, kWindowsRules, "photo.tiff"},
      {"verylongname.q0", ".fal", true, kWindowsRules, "verylongname.fal"},
      {"/abs/pic.", ".q0", false, kWindowsRules, "/abs/pic.q0"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(buildFileName(c.path, c.extension, c.replace, c.rules), c.built) << c.path;
  }
}

TEST(FileNamesTest, DosLeadByteHidesABackslashInsideACharacter) {
  // 0x95 0x5C is one double-byte character: its second byte is no separator.
  const std::string path =
      "\x95\x5C"
      "DIR\\F\x95\x5C.q0";
  FileNameParts parts = splitFileName(path, kDosRules);
  EXPECT_EQ(parts.directory,
            "\x95\x5C"
            "DIR\\");
  EXPECT_EQ(parts.baseName, "F\x95\x5C");
  EXPECT_EQ(parts.extension, ".q0");
  // Under POSIX the same bytes hold no "/" and are one base name.
  EXPECT_EQ(splitFileName(path, kPosixRules).directory, "");
  // Windows keeps the pair too (code page 932: these tests run under it).
  parts = splitFileName(path + "/\x95\x5C", kWindowsRules);
  EXPECT_EQ(parts.directory, path + "/");
  EXPECT_EQ(parts.baseName, "\x95\x5C");
  EXPECT_EQ(buildFileName("\x95\x5C", ".q0", false, kWindowsRules), "\x95\x5C.q0");
}

TEST(FileNamesTest, DosCutsPartsWithoutMovingTheirBoundaries) {
  const std::string longDirectory = std::string(70, 'd') + "\\";
  FileNameParts parts = splitFileName(longDirectory + "abcdefghij.qrstu", kDosRules);
  EXPECT_EQ(parts.directory.size(), 67U);
  EXPECT_EQ(parts.baseName, "abcdefgh");
  EXPECT_EQ(parts.extension, ".qrs");
  EXPECT_EQ(buildFileName(std::string(100, 'n'), ".q0", false, kDosRules), "nnnnnnnn.q0");
}

struct DosNameCase {
  std::string path;
  const char* extension;
  bool replace;
  std::optional<std::string> dosName;  // nullopt: no DOS name
  std::string withSlashes;
};

TEST(FileNamesTest, DosNamesCutTo8And3AndSeparateAtSlashesToo) {
  const std::string longFolder(100, 'd');
  const DosNameCase cases[] = {
      {"pastel_soft", ".tbl", false, "pastel_s.tbl", "pastel_s.tbl"},
      {"LOOKS\\WARM", ".tbl", false, "LOOKS\\WARM.tbl", "LOOKS/WARM.tbl"},
      {"sub/verylongname.extension", ".q0", false, "sub/verylong.ext", "sub/verylong.ext"},
      {"dir.d/cat", ".q0", false, "dir.d/cat.q0", "dir.d/cat.q0"},
      {"a.b\\c.q0", ".fal", true, "a.b\\c.fal", "a.b/c.fal"},
      // The directory and the whole name keep their length on this host.
      {longFolder + "\\x", ".q0", false, longFolder + "\\x.q0", longFolder + "/x.q0"},
      // A "\" that is the second byte of a pair stays.
      {"\x95\x5C\\F", ".q0", false, "\x95\x5C\\F.q0", "\x95\x5C/F.q0"},
      {"C:WARM", ".tbl", false, std::nullopt, ""},
      {"x/a:b", ".tbl", false, std::nullopt, ""},
      {std::string("a\0b", 3), ".tbl", false, std::nullopt, ""},
  };
  for (const DosNameCase& c : cases) {
    std::optional<std::string> built = dosNameOf(c.path, c.extension, c.replace, kPosixRules);
    EXPECT_EQ(built, c.dosName) << c.path;
    EXPECT_EQ(dosNameOf(c.path, c.extension, c.replace, kDosRules), std::nullopt) << c.path;
    if (built) {
      EXPECT_EQ(withSlashes(*built), c.withSlashes) << c.path;
    }
  }
}

TEST(FileNamesTest, LeadBytesAreTheShiftJisRanges) {
  int leads = 0;
  for (int byte = 0; byte < 256; ++byte) {
    leads += isLeadByte(static_cast<std::uint8_t>(byte)) ? 1 : 0;
  }
  EXPECT_EQ(leads, (0x9F - 0x81 + 1) + (0xFC - 0xE0 + 1));
  EXPECT_TRUE(isLeadByte(0x81));
  EXPECT_TRUE(isLeadByte(0xFC));
  EXPECT_FALSE(isLeadByte(0xA0));
  EXPECT_FALSE(isLeadByte(0xFD));
}

// The Windows rules take the lead bytes of the host's code page; POSIX has none.
TEST(FileNamesTest, WindowsRulesTakeTheCodePageLeadBytes) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    const auto value = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(isLeadByte(value, kWindowsRules), isHostLeadByte(value)) << byte;
    EXPECT_FALSE(isLeadByte(value, kPosixRules)) << byte;
  }
  // In a single-byte code page the 0x5C after 0x95 is a separator like any other.
  EXPECT_EQ(splitFileName("\x95\\pic", kWindowsRules).directory,
            isHostLeadByte(0x95) ? "" : "\x95\\");
}

TEST(FileNamesTest, EqualIgnoringCaseFoldsOnlyAsciiLetters) {
  EXPECT_TRUE(equalIgnoringCase("pastel.MTX", "PASTEL.mtx"));
  EXPECT_TRUE(equalIgnoringCase("", ""));
  EXPECT_FALSE(equalIgnoringCase("PASTEL.MTX ", "PASTEL.MTX"));
  EXPECT_FALSE(equalIgnoringCase("PASTEL", "PASTEL.MTX"));
  EXPECT_FALSE(equalIgnoringCase("[", "{"));                // 0x5B and 0x7B are not letters
  EXPECT_FALSE(equalIgnoringCase("\x82\x60", "\x82\x80"));  // nor are double-byte characters
}

}  // namespace
}  // namespace kuv
