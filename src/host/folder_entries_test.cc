// The one place that lists folders: every entry but "." and "..", nothing for no folder.
#include "host/folder_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_kind.h"
#include "test_support.h"

namespace kuv {
namespace {

TEST(FolderEntriesTest, ListsNamesWithoutDotsAndNothingForNoFolder) {
  ScratchFolder folder;
  ASSERT_TRUE(makeFolder("SUB"));
  ASSERT_TRUE(makeFolder("SUB/DEEP"));
  writeFile("PHOTO.Q0", "x");
  std::vector<std::string> names = folderEntries("SUB");
  EXPECT_EQ(names, std::vector<std::string>{"DEEP"});
  EXPECT_TRUE(folderEntries("missing").empty());
  EXPECT_TRUE(folderEntries("PHOTO.Q0").empty());
  if (!kWindowsHost && !runsAsRoot()) {  // root reads any folder
    ASSERT_TRUE(removePermissions("SUB"));
    EXPECT_TRUE(folderEntries("SUB").empty());
  }
}

}  // namespace
}  // namespace kuv
