// The lead bytes of the host's code page, byte by byte.
#include "host/code_page.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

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

}  // namespace
}  // namespace kuv
