// Names that lead to one entry of one folder without regard to case.
#include "files/overwrite_checks.h"

#include <gtest/gtest.h>

#include "files/header_files.h"
#include "test_support.h"

namespace kuv {
namespace {

struct NamedLikeCase {
  std::string left, right;
  bool alike;
};

TEST(OverwriteChecksTest, NamedLikeComparesWhereTheNamesLead) {
  KUV_SKIP_ON_WINDOWS("symlinks need a privilege");
  ScratchFolder folder;
  ASSERT_TRUE(makeFolder("sub"));
  ASSERT_TRUE(makeSymlink("sub", "link"));
  const NamedLikeCase cases[] = {
      {"PHOTO.IPR", "./photo.ipr", true},
      {"PHOTO.IPR", folder.path() + "/Photo.Ipr", true},
      {"sub/a.q0", "link/A.Q0", true},
      {"sub/a.q0", "sub/../sub/a.q0", true},
      {"nowhere/a.q0", "nowhere/a.q0", true},  // the same name, whatever it leads to
      {"nowhere/a.q0", "nowhere/A.q0", false},
      {"a.q0", "sub/a.q0", false},
      {"a.q0", "a.q1", false},
      {"a\\b.q0", "A\\B.Q0", true},           // "\" is a byte of the name here
      {"\xC3\xA9.q0", "\xC3\x89.q0", false},  // only ASCII letters fold
  };
  for (const NamedLikeCase& c : cases) {
    EXPECT_EQ(isNamedLike(c.left, c.right, kPosixRules), c.alike) << c.left << " ~ " << c.right;
    EXPECT_EQ(isNamedLike(c.right, c.left, kPosixRules), c.alike) << c.right << " ~ " << c.left;
  }
  // The rules decide where the last component starts: under the Windows ones "\" ends the
  // folder "x\", which is not here.
  EXPECT_TRUE(isNamedLike("sub/a.q0", "./sub/A.q0", kWindowsRules));
  EXPECT_FALSE(isNamedLike("x\\a.q0", "x\\A.q0", kWindowsRules));
}

// A later run looks for a missing header under its DOS name too, so that name is refused
// like the header's own; a header that is there is all a later run reads.
TEST(OverwriteChecksTest, AMissingHeaderIsRefusedUnderItsDosName) {
  ScratchFolder folder;
  writeImage("a_long_picture", 2, 2, "abcdefghijkl");
  const InputNames input{"a_long_picture.q0", "a_long_picture.q0",
                         findImageHeaders("a_long_picture.q0", kHostRules)};
  ASSERT_TRUE(input.headers.fal.empty());
  for (const char* output : {"A_LONG_P.FAL", "a_long_p.fal", "./a_long_p.FAL"}) {
    EXPECT_EQ(runEndOf([&] { refuseOverwritingInput(output, input, kHostRules); }).message,
              "\a error: Can't overwrite a_long_picture.fal\r\n")
        << output;
  }
  for (const char* output : {"a_long_p.ipr", "a_long_pi.fal", "a_long_p.fa"}) {
    EXPECT_NO_THROW(refuseOverwritingInput(output, input, kHostRules)) << output;
  }
}

}  // namespace
}  // namespace kuv
