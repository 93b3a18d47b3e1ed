// The memory streams on this host: what is written reaches the bytes, and what is read comes
// from them.
#include "host/memory_streams.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace kuv {
namespace {

std::string textOf(std::span<const std::uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

TEST(MemoryStreamsTest, CapturedOutputKeepsEverythingWritten) {
  CapturedOutput console;
  std::fputs("first\r\n", console.file());
  EXPECT_EQ(console.text(), "first\r\n");
  std::fputs("second", console.file());
  EXPECT_EQ(console.text(), "first\r\nsecond");
}

TEST(MemoryStreamsTest, ReadingStreamGivesTheBytesThenTheEnd) {
  const std::array<std::uint8_t, 4> bytes = {'a', 0, 0x1A, 'b'};  // a NUL and a DOS end mark
  std::FILE* stream = readingStream(bytes);
  ASSERT_NE(stream, nullptr);
  std::array<char, 8> read{};
  EXPECT_EQ(std::fread(read.data(), 1, read.size(), stream), 4u);
  EXPECT_EQ(std::string(read.data(), 4), std::string("a\0\x1A"
                                                     "b",
                                                     4));
  std::fclose(stream);
  stream = readingStream({});
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(std::fgetc(stream), EOF);
  std::fclose(stream);
}

// The bytes written in pieces, against the window each stream keeps of them.
TEST(MemoryStreamsTest, WrittenBytesLandInTheirWindowWhenClosed) {
  struct Case {
    std::size_t size;
    std::size_t skip;
    bool window;  // windowStream, else overwritingStream
    std::string kept;
  };
  const std::vector<Case> cases = {
      {4, 0, false, "0123"}, {10, 0, false, "0123456789"}, {4, 3, true, "3456"},
      {4, 8, true, "89.."},  {4, 20, true, "...."},        {0, 2, true, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes(c.size, '.');
    {
      const OwnedStream stream(c.window ? windowStream(bytes, c.skip) : overwritingStream(bytes));
      ASSERT_NE(stream, nullptr);
      std::fputs("0123", stream.get());
      std::fwrite("456789", 1, 6, stream.get());
    }
    EXPECT_EQ(textOf(bytes), c.kept) << c.size << " bytes from the " << c.skip << "th";
  }
}

TEST(MemoryStreamsTest, DiscardingStreamTakesAnything) {
  const OwnedStream stream(discardingStream());
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(std::fwrite("progress", 1, 8, stream.get()), 8u);
  EXPECT_EQ(std::fflush(stream.get()), 0);
}

}  // namespace
}  // namespace kuv
