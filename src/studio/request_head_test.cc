// The bounds of a request read off a connection: what is whole, what needs more, what breaks a
// bound, and the chunked body joined.
#include "studio/request_head.h"

#include <gtest/gtest.h>

#include <string>

namespace kuv::studio {
namespace {

std::string headOf(const std::string& fields) {
  return "POST /api/save HTTP/1.1\r\nHost: 127.0.0.1:8000\r\n" + fields + "\r\n";
}

TEST(RequestHeadTest, EachRequestIsWholeNeedsMoreOrIsRefused) {
  struct Case {
    std::string received;
    Scan scan;
  };
  const std::string filler = "X-Filler: " + std::string(1000, 'a') + "\r\n";
  std::string manyLines;
  for (int i = 0; i < 99; ++i) {
    manyLines += "X: 1\r\n";
  }
  const Case cases[] = {
      {"", Scan::kIncomplete},
      {"GET / HTTP/1.1\r\nHost: a", Scan::kIncomplete},
      {"GET / HTTP/1.1\r\n\r\n", Scan::kComplete},
      {headOf("Content-Length: 4\r\n") + "{}", Scan::kIncomplete},
      {headOf("Content-Length: 2\r\n") + "{}", Scan::kComplete},
      {headOf("content-length:  2 \r\n") + "{}", Scan::kComplete},
      {std::string(kHeadLimit + 1, 'G'), Scan::kHeadTooLarge},
      {"GET / HTTP/1.1\r\n" + std::string(kHeadLimit, 'a'), Scan::kHeadTooLarge},
      {"GET / HTTP/1.1\r\n" + manyLines + "\r\n", Scan::kHeadTooLarge},
      {"GET / HTTP/1.1\r\n" + manyLines.substr(6) + "\r\n", Scan::kComplete},
      {headOf("Content-Length: 65537\r\n"), Scan::kBodyTooLarge},
      {headOf("Content-Length: 99999999999999999999\r\n"), Scan::kBodyTooLarge},
      {headOf("Content-Length: 2\r\nContent-Length: 3\r\n"), Scan::kMalformed},
      {headOf("Content-Length: -2\r\n"), Scan::kMalformed},
      {headOf("Content-Length: 2\r\nTransfer-Encoding: chunked\r\n"), Scan::kMalformed},
      {headOf("Transfer-Encoding: gzip\r\n"), Scan::kUnsupported},
      {"GET / HTTP/1.1\nHost: a\n\n", Scan::kMalformed},
      {"GET / HTTP/1.1\r\nHost: a\rb\r\n\r\n", Scan::kMalformed},
      {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", Scan::kMalformed},
      {"GET / HTTP/1.1\r\nSpace : x\r\n\r\n", Scan::kMalformed},
      {"\r\n", Scan::kMalformed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(takeRequest(c.received).scan, c.scan) << c.received.substr(0, 80);
  }
  std::string large;
  while (large.size() + filler.size() < kHeadLimit - 20) {
    large += filler;
  }
  EXPECT_EQ(takeRequest("GET / HTTP/1.1\r\n" + large + "\r\n").scan, Scan::kComplete);
  EXPECT_EQ(takeRequest("GET / HTTP/1.1\r\n" + large + filler + "\r\n").scan, Scan::kHeadTooLarge);
}

TEST(RequestHeadTest, RequestsFollowingEachOtherAreTakenOneByOne) {
  const std::string first = headOf("Content-Length: 2\r\n") + "{}";
  const TakenRequest taken = takeRequest(first + "GET / HTTP/1.1\r\n");
  EXPECT_EQ(taken.scan, Scan::kComplete);
  EXPECT_EQ(taken.consumed, first.size());
  EXPECT_EQ(taken.request, first);
}

TEST(RequestHeadTest, AChunkedBodyIsJoinedAndBoundedLikeAnyBody) {
  const std::string head =
      headOf("Transfer-Encoding: chunked\r\nContent-Type: application/json\r\n");
  const std::string chunks = "2;ext=1\r\n{\"\r\n3\r\na\":\r\n2\r\n1}\r\n0\r\nTrailer: x\r\n\r\n";
  const TakenRequest taken = takeRequest(head + chunks + "next");
  ASSERT_EQ(taken.scan, Scan::kComplete);
  EXPECT_EQ(taken.consumed, head.size() + chunks.size());
  EXPECT_EQ(taken.request,
            headOf("Content-Type: application/json\r\nContent-Length: 7\r\n") + "{\"a\":1}");
  struct Case {
    std::string chunks;
    Scan scan;
  };
  const std::string kibibyte(1024, 'x');
  std::string sixtyFive;
  for (int i = 0; i < 65; ++i) {
    sixtyFive += "400\r\n" + kibibyte + "\r\n";
  }
  std::string tiny;  // small chunks with long extensions: little body, much framing
  for (int i = 0; i < 200; ++i) {
    tiny += "1;" + std::string(1000, 'e') + "\r\nx\r\n";
  }
  const Case cases[] = {
      {"", Scan::kIncomplete},
      {"5\r\nab", Scan::kIncomplete},
      {"0\r\n", Scan::kIncomplete},
      {"10001\r\n", Scan::kBodyTooLarge},
      {"ffffffff\r\n", Scan::kBodyTooLarge},
      {sixtyFive, Scan::kBodyTooLarge},
      {sixtyFive.substr(0, std::size_t{64} * (1024 + 7)) + "0\r\n\r\n", Scan::kComplete},
      {tiny, Scan::kBodyTooLarge},
      {"123456789\r\n", Scan::kMalformed},
      {"z\r\n", Scan::kMalformed},
      {"2\r\nabc\r\n", Scan::kMalformed},
      {"1" + std::string(2000, ' '), Scan::kMalformed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(takeRequest(head + c.chunks).scan, c.scan) << c.chunks.substr(0, 40);
  }
}

}  // namespace
}  // namespace kuv::studio
