// The lead bytes of the host's code page, byte by byte.
#include "host/code_page.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "host/test_host.h"
#include "host/windows_names.h"

namespace kuv {
namespace {

// Windows: code page 932 has exactly the Shift-JIS lead bytes and a single-byte code page
// none (tools/windows-tests.sh runs this under both). POSIX answers as 932.
TEST(CodePageTest, LeadBytesAreThoseOfTheAnsiCodePage) {
  bool none = false;
#ifdef _WIN32
  CPINFO info{};
  ASSERT_TRUE(GetCPInfo(GetACP(), &info));
  if (GetACP() != 932 && info.MaxCharSize > 1) {
    GTEST_SKIP() << "code page " << GetACP() << ": neither 932 nor a single-byte one";
  }
  none = info.MaxCharSize == 1;
#endif
  for (unsigned byte = 0; byte < 256; ++byte) {
    const auto value = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(isHostLeadByte(value), !none && isCodePage932LeadByte(value)) << byte;
  }
  // In a single-byte code page the 0x5C after 0x95 is a separator like any other.
  EXPECT_EQ(windowsEntryStart("\x95\\pic"), none ? 2U : 0U);
  EXPECT_EQ(windowsEntryStart("C:a/b\\c"), 6U);
}

// A page's names reach the file system as kuv.exe's command words do: exactly, a character
// that the code page lacks as "?", never a look-alike. POSIX names are UTF-8 as they stand.
TEST(CodePageTest, PageTextAndHostTextConvertExactly) {
  struct Case {
    const char* page;
    const char* cp1252;
    const char* cp932;
  };
  const Case cases[] = {
      {"chart 1.q0", "chart 1.q0", "chart 1.q0"},
      {"caf\xC3\xA9", "caf\xE9", "caf?"},
      {"\xE8\xA1\xA8", "?", "\x95\x5C"},
      {"\xC5\x82od\xC5\xBA", "?od?", "?od?"},
      {"\xEF\xBD\xB6\xEF\xBE\x9E", "??", "\xB6\xDE"},
      {"", "", ""},
  };
  const unsigned codePage = ansiCodePage();
  if (codePage != 0 && codePage != 932 && codePage != 1252) {
    GTEST_SKIP() << "code page " << codePage << ": neither 932 nor 1252";
  }
  for (const Case& c : cases) {
    const std::string host = codePage == 0 ? c.page : codePage == 1252 ? c.cp1252 : c.cp932;
    EXPECT_EQ(hostTextOfUtf8(c.page), host) << c.page;
    if (host.find('?') == std::string::npos) {
      EXPECT_EQ(utf8OfHostText(host), c.page) << c.page;
    }
  }
}

}  // namespace
}  // namespace kuv
