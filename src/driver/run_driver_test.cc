// A run stopped by its caller: nothing placed, nothing of its own left, an old output kept.
#include "driver/run_driver.h"

#include <gtest/gtest.h>

#include <set>

#include "test_support.h"

namespace kuv {
namespace {

TEST(RunDriverTest, AStoppedRunPlacesNothing) {
  const ScratchFolder folder;
  writeImage("in", 5, 4, std::string(60, '\x40'));
  for (const bool old : {false, true}) {
    if (old) {
      writeFile("out.q0", "old bytes");
    }
    const std::set<std::string> before = entriesBelowHere();
    CapturedConsole console;
    int asked = 0;
    EXPECT_EQ(runKuv({"-a2", "in", "out"}, console.file(), HelpEncoding::kUtf8,
                     [&] {
                       ++asked;
                       return true;
                     }),
              2);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(console.text().find(" error: "), std::string::npos) << console.text();
    EXPECT_EQ(entriesBelowHere(), before) << old;
    EXPECT_EQ(readFile("out.q0"), old ? "old bytes" : "");
  }
  CapturedConsole console;
  EXPECT_EQ(runKuv({"-a2", "in", "out"}, console.file(), HelpEncoding::kUtf8, [] { return false; }),
            0);
  EXPECT_EQ(readFile("out.q0"), std::string(60, '\x80'));
  EXPECT_EQ(readFile("out.ipr"), readFile("in.ipr"));
}

}  // namespace
}  // namespace kuv
