// The procedure line read back by kuv's own lookup, and the edit that keeps every other byte.
#include "studio/procedure_edit.h"

#include <gtest/gtest.h>

#include "studio/studio_refusal.h"

namespace kuv::studio {
namespace {

TEST(ProcedureEditTest, TheLineHoldsTheWordsLastFirst) {
  EXPECT_EQ(procedureLineOf("LOOK", {"-pSEPIA", "-gv1.1", "-f"}, ""), "LOOK -f -gv1.1 -pSEPIA");
  // A call of the name itself becomes that procedure's old words, as a call would store them.
  EXPECT_EQ(procedureLineOf("sepia", {"-pSEPIA", "-gv1.1"}, "-msepia -a1.1"),
            "sepia -gv1.1 -msepia -a1.1");
  EXPECT_EQ(procedureLineOf("X", {std::string(38, 'a')}, ""), "X " + std::string(38, 'a'));
}

TEST(ProcedureEditTest, NamesAndWordsKuvCouldNotCallAreRefused) {
  struct Case {
    std::string name;
    std::vector<std::string> words;
    std::string oldText;
    std::string reason;
  };
  const Case cases[] = {
      {"", {"-f"}, "", "a procedure needs a name"},
      {std::string(39, 'N'), {"-f"}, "", "a procedure name has at most 38 characters"},
      {"MY LOOK", {"-f"}, "", "without blanks"},
      {"LOOK\t", {"-f"}, "", "without blanks"},
      {"L\xC3\x96OK", {"-f"}, "", "ASCII"},
      {"LOOK", {}, "", "kuv's defaults"},
      {"LOOK", {"-tmy warm"}, "", "no blank or control character: -tmy warm"},
      {"LOOK", {"-t\rx"}, "", "no blank or control character"},
      {"LOOK",
       {"-a1.2555", "-b12.555", "-g2.25", "-q16", "-olaplace", "-w"},
       "",
       "kuv reads 40 characters of a procedure; these words take 42"},
      {"LOOK", {"-pLOOK"}, "-plook -f", "would call itself: -plook"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      procedureLineOf(c.name, c.words, c.oldText);
      ADD_FAILURE() << "no refusal";
    } catch (const StudioRefusal& refusal) {
      EXPECT_EQ(refusal.status, 422);
      EXPECT_NE(refusal.message.find(c.reason), std::string::npos) << refusal.message;
    }
  }
}

TEST(ProcedureEditTest, TheEditKeepsEveryOtherByte) {
  struct Case {
    std::string before;
    std::string after;
    bool replaced;
  };
  const std::string line = "LOOK -f";
  const Case cases[] = {
      {"", "LOOK -f\r\n", false},
      {"A -a1\r\nB -b1\r\n", "A -a1\r\nB -b1\r\nLOOK -f\r\n", false},
      {"A -a1\nB -b1", "A -a1\nB -b1\nLOOK -f\n", false},
      {"A -a1\rB", "A -a1\rB\rLOOK -f\r", false},
      {"; looks\r\nA -a1\r\n\x1A junk after the end\r\n",
       "; looks\r\nA -a1\r\nLOOK -f\r\n\x1A junk after the end\r\n", false},
      // The last line defining the name is the one kuv reads: that one is replaced.
      {"look -a1\r\n  Look -a2\r\nLOOKS -a3\r\n", "look -a1\r\nLOOK -f\r\nLOOKS -a3\r\n", true},
      {"A\r\nLOOK \r\nB\r\n", "A\r\nLOOK -f\r\nB\r\n", true},
      {"LOOK -a1\r\n\x1ALOOK -a2\r\n", "LOOK -f\r\n\x1ALOOK -a2\r\n", true},
      // Only the name with one blank after it defines it.
      {"LOOK\r\nLOOKX -a1\r\n", "LOOK\r\nLOOKX -a1\r\nLOOK -f\r\n", false},
      // A line past the 160 bytes kuv reads defines nothing there.
      {std::string(160, ' ') + "LOOK -a1\r\n", std::string(160, ' ') + "LOOK -a1\r\nLOOK -f\r\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    const EditedFile edited = withProcedureLine(c.before, "LOOK", line);
    EXPECT_EQ(edited.bytes, c.after);
    EXPECT_EQ(edited.replaced, c.replaced);
    EXPECT_EQ(procedureTextIn(edited.bytes, "look"), "-f");
  }
}

TEST(ProcedureEditTest, TheOldTextIsWhatKuvReads) {
  EXPECT_EQ(procedureTextIn("A -a1\r\nA -a2 " + std::string(50, 'x') + "\r\n", "a"),
            "-a2 " + std::string(36, 'x'));
  EXPECT_EQ(procedureTextIn("A -a1\r\n", "B"), "");
}

}  // namespace
}  // namespace kuv::studio
