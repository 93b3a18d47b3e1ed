// The folder lock: a second lock on one folder, under any of its names, waits for the first.
#include "host/folder_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "test_support.h"

namespace kuv {
namespace {

TEST(FolderLockTest, ASecondLockOnTheFolderWaitsForTheFirst) {
  ScratchFolder folder;
  ASSERT_TRUE(makeFolder("sub"));
  for (const char* otherName : {"sub", "./sub", "sub/."}) {
    std::atomic<bool> taken = false;
    std::thread other;
    {
      const FolderLock first("sub");
      ASSERT_TRUE(first.held());
      other = std::thread([&] {
        const FolderLock second(otherName);
        taken = second.held();
      });
      // Not a measure of speed: long enough for a lock that doesn't wait to be taken.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_FALSE(taken) << otherName << " was locked while sub was";
    }
    other.join();
    EXPECT_TRUE(taken) << otherName;
  }
}

TEST(FolderLockTest, OtherFoldersAreLockedAtOnceAndMissingOnesNever) {
  ScratchFolder folder;
  ASSERT_TRUE(makeFolder("a"));
  ASSERT_TRUE(makeFolder("b"));
  const FolderLock here("");
  const FolderLock a("a");
  const FolderLock b("b");
  EXPECT_TRUE(here.held() && a.held() && b.held());
  EXPECT_FALSE(FolderLock("missing").held());
  writeFile("file", "x");
  EXPECT_FALSE(FolderLock("file").held());
}

}  // namespace
}  // namespace kuv
