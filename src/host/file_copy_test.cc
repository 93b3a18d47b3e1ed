// Copies between open files by the kernel and through the process, and how each ends.
#include "host/file_copy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test_support.h"

namespace kuv {
namespace {

using Copy = HostCopy (*)(std::FILE*, std::FILE*, std::uint64_t);

std::FILE* fileHolding(const std::string& bytes) {
  std::FILE* file = scratchStream();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

// Both ways of copying end alike: every byte, the input's end, a full disk (a size limit).
TEST(FileCopyTest, BothWaysEndAlike) {
  KUV_SKIP_ON_WINDOWS("the kernel copies only on Linux");
  const std::string bytes(100000, 'q');
  struct Case {
    const char* what;
    std::uint64_t count;
    std::uint64_t room;  // bytes the output may hold
    std::uint64_t copied;
    CopyEnd end;
  };
  const Case cases[] = {
      {"every byte", 100000, 1 << 20, 100000, CopyEnd::kCopied},
      {"fewer bytes", 70000, 1 << 20, 70000, CopyEnd::kCopied},
      {"more bytes", 120000, 1 << 20, 100000, CopyEnd::kInputEnded},
      {"a full disk", 100000, 65537, 65537, CopyEnd::kOutputRefused},
  };
  for (const Copy copy : {&copyBetweenFiles, &copyThroughProcess}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (copy == &copyThroughProcess ? ", by reading" : ""));
      std::FILE* from = fileHolding(bytes);
      std::FILE* to = scratchStream();
      HostCopy result;
      {
        const FileSizeLimit limit(c.room);
        ASSERT_TRUE(limit.held());
        result = copy(from, to, c.count);
      }
      EXPECT_EQ(result.bytes, c.copied);
      EXPECT_EQ(result.end, c.end);
      EXPECT_EQ(scratchText(to), bytes.substr(0, c.copied));
      std::fclose(to);
      std::fclose(from);
    }
  }
}

// From a pipe the kernel copies nothing and says so; the process copies it.
TEST(FileCopyTest, APipeIsCopiedThroughTheProcessOnly) {
  KUV_SKIP_ON_WINDOWS("the kernel copies only on Linux");
  for (const Copy copy : {&copyBetweenFiles, &copyThroughProcess}) {
    std::FILE* from = popen("printf 'abcdef'", "r");
    ASSERT_NE(from, nullptr);
    std::FILE* to = scratchStream();
    const HostCopy result = copy(from, to, 6);
    const bool kernel = copy == &copyBetweenFiles;
    EXPECT_EQ(result.end, kernel ? CopyEnd::kCannot : CopyEnd::kCopied);
    EXPECT_EQ(scratchText(to), kernel ? "" : "abcdef");
    std::fclose(to);
    pclose(from);
  }
}

}  // namespace
}  // namespace kuv
