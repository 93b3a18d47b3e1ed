// The real binary on images large enough to be written behind, on a second thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_support.h"
#include "host/child_process.h"
#include "test_support.h"

namespace kuv {
namespace {

constexpr int kWidth = 1500;  // 4.5 MB, more than the blocks a run writes itself
constexpr int kHeight = 1000;

// A stop at any moment of the run, with the stop signals taken by the writer's thread, leaves
// the old output whole (or the new one, once placed) and nothing of the run's own.
TEST(CliWriteBehindTest, AStoppedRunLeavesTheOldOutputWhole) {
  ScratchFolder folder;
  writeImage("in", kWidth, kHeight, randomImage(kWidth, kHeight, 21));
  ASSERT_EQ(runKuvCommand({"-z5", "-f", "in", "new"}).exitCode, 0);
  const std::string newImage = readFile("new.q0");
  const std::string oldImage = randomImage(kWidth, kHeight, 22);
  writeFile("out.q0", oldImage);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(runKuvCommand({"-z5", "-f", "in", "timed"}).exitCode, 0);
  const auto runTime = std::chrono::steady_clock::now() - started;
  const std::set<std::string> before = entriesBelowHere();
  std::mt19937 random(23);
  std::uniform_int_distribution<long long> delay(0, runTime.count());
  for (int run = 0; run < 20; ++run) {
    const StartedChild child = startChild({kuvBinary(), "-z5", "-f", "in", "out"});
    ASSERT_NE(child.id, -1);
    std::this_thread::sleep_for(std::chrono::steady_clock::duration(delay(random)));
    const std::string stop = "kill -TERM " + std::to_string(child.id);
    ASSERT_EQ(std::system(stop.c_str()), 0);
    waitForChild(child);
    const std::string now = readFile("out.q0");
    EXPECT_TRUE(now == oldImage || now == newImage) << "run " << run << ": " << now.size();
    std::set<std::string> entries = entriesBelowHere();
    entries.erase("out.ipr");  // copied once the image is in place
    EXPECT_EQ(entries, before) << "run " << run;
    if (now != oldImage) {
      writeFile("out.q0", oldImage);
    }
  }
}

}  // namespace
}  // namespace kuv
