// Windows: the code page's bytes and UTF-16 both ways, the long form of names, the split of
// the command line, and the environment read in UTF-16.
#include "host/wide_names.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "host/command_line.h"
#include "host/file_identity.h"
#include "host/folder_entries.h"
#include "host/test_host.h"
#include "test_support.h"

namespace kuv {
namespace {

// Runs under code page 932 and a single-byte one (tools/windows-tests.sh gives both).
TEST(WideNamesTest, CodePageTextIsExactOrQuestionMarks) {
  const bool japanese = GetACP() == 932;
  struct Case {
    std::wstring wide;
    std::string bytes;
  };
  // "ł" has the best fit "l" in 1252, "ü" the best fit "u" in 932; "表" is 0x95 0x5C in 932.
  const std::vector<Case> cases = japanese ? std::vector<Case>{{L"pic", "pic"},
                                                               {L"\u8868", "\x95\x5C"},
                                                               {L"\u00FCber", "?ber"},
                                                               {L"\u0142\u8868", "?\x95\x5C"},
                                                               {L"\xD800x", "?x"}}
                                           : std::vector<Case>{{L"pic", "pic"},
                                                               {L"\u00FC", "\xFC"},
                                                               {L"\u0142od\u017A", "?od?"},
                                                               {L"\u8868", "?"},
                                                               {L"\xD800x", "?x"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ansiText(c.wide), c.bytes) << c.bytes;
    if (c.bytes.find('?') == std::string::npos) {
      EXPECT_EQ(wideText(c.bytes), c.wide) << c.bytes;
    } else {
      EXPECT_FALSE(canNameFile(c.bytes)) << c.bytes;
    }
  }
  if (japanese) {
    EXPECT_FALSE(wideText("pic\x81"));  // a lead byte without its second byte
  }
}

TEST(WideNamesTest, LongNamesTakeTheLongForm) {
  const std::wstring at259 = L"C:\\" + std::wstring(256, L'a');
  const std::wstring at260 = at259 + L"b";
  const std::wstring share = L"\\\\server\\share\\" + std::wstring(300, L'c');
  struct Case {
    std::wstring name, form;
  };
  const Case cases[] = {
      {L"pic.q0", L"pic.q0"},
      {L"NUL", L"NUL"},
      {at259, at259},
      {at260, L"\\\\?\\" + at260},
      {L"C:/x/../" + at260.substr(3), L"\\\\?\\" + at260},
      {share, L"\\\\?\\UNC\\" + share.substr(2)},
      {L"\\\\?\\" + at259, L"\\\\?\\" + at259},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(longForm(c.name), c.form) << c.name.size();
  }
  // A relative name is long when its full path is.
  const std::wstring relative(300, L'r');
  const std::wstring form = longForm(relative);
  EXPECT_TRUE(form.starts_with(L"\\\\?\\") && form.ends_with(L"\\" + relative));
}

TEST(WideNamesTest, NamesOfNoFile) {
  const std::string refused[] = {"p?c.q0", "*.q0", "pic\\?", std::string("pic\0x", 5), ""};
  for (const std::string& name : refused) {
    EXPECT_FALSE(wideFileName(name)) << name;
  }
  EXPECT_EQ(wideFileName("sub\\pic.q0"), L"sub\\pic.q0");
  EXPECT_EQ(wideFileName("\\\\?\\C:\\pic.q0"), L"\\\\?\\C:\\pic.q0");
}

// A folder past 260 characters is listed; an entry that the code page can't hold is left out,
// since no name of the program could open it.
TEST(WideNamesTest, FolderEntriesOfLongFolders) {
  ScratchFolder folder;
  const std::string outer(200, 'f');
  const std::string inner = outer + "\\" + std::string(200, 'g');
  ASSERT_TRUE(makeFolder(outer) && makeFolder(inner));
  writeFile(inner + "\\PIC.Q0", "x");
  const std::wstring lost = fixturePath(inner).wstring() + L"\\\u0142.q0";
  HANDLE file = CreateFileW(lost.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_EQ(folderEntries(inner), std::vector<std::string>{"PIC.Q0"});
  EXPECT_EQ(folderEntries(folder.path() + "\\" + inner + "\\"), std::vector<std::string>{"PIC.Q0"});
}

TEST(WideNamesTest, CommandLineSplitAsTheCRuntimeSplitsIt) {
  struct Case {
    std::wstring line;
    std::vector<std::wstring> words;
  };
  const Case cases[] = {
      {L"kuv.exe", {L"kuv.exe"}},
      {L"kuv  pic\tout ", {L"kuv", L"pic", L"out"}},
      {L"\"C:\\Program Files\\kuv.exe\" pic", {L"C:\\Program Files\\kuv.exe", L"pic"}},
      {L"C:\\bin\\kuv.exe a\\b\\ \"c d\"e", {L"C:\\bin\\kuv.exe", L"a\\b\\", L"c de"}},
      {L"kuv \"\" x", {L"kuv", L"", L"x"}},
      {L"kuv a\\\"b c\\\\\"d e\" \\\\\\\"f", {L"kuv", L"a\"b", L"c\\d e", L"\\\"f"}},
      {L"kuv \"a\"\"b\" \"c\\\\\"", {L"kuv", L"a\"b", L"c\\"}},
      {L"kuv -t\u0142od\u017A", {L"kuv", L"-t\u0142od\u017A"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commandLineWords(c.line), c.words);
  }
}

// Runs under code page 932 and a single-byte one, like the first test.
TEST(WideNamesTest, CodePageOfTheEnvironment) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"KUV_TEST_WIDE", L"lib;\u0142ib"));
  EXPECT_EQ(environmentVariable("kuv_test_wide"), "lib;?ib");
  ASSERT_TRUE(SetEnvironmentVariableW(L"KUV_TEST_WIDE", nullptr));
  EXPECT_EQ(environmentVariable("KUV_TEST_WIDE"), std::nullopt);
}

}  // namespace
}  // namespace kuv
