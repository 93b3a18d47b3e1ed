// The bounds of one HTTP request as the studio's server reads it off a connection, before any
// of it is routed: the head (request line and header lines) and the body, whether it comes
// with a Content-Length or in chunks. The scans below look at the bytes received so far and
// say whether they hold a whole head or body, need more, or break a bound.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kuv::studio {

constexpr std::size_t kHeadLimit = std::size_t{16} * 1024;  // request line, headers, blank line
constexpr std::size_t kHeadLinesLimit = 100;                // lines of a head, with the blank one
constexpr std::size_t kBodyLimit = std::size_t{64} * 1024;  // however the body comes

enum class Scan {
  kIncomplete,    // more bytes are needed
  kComplete,      // the bytes hold it whole
  kHeadTooLarge,  // 431
  kBodyTooLarge,  // 413
  kMalformed,     // 400
  kUnsupported,   // 501: a transfer coding other than chunked
};

struct TakenRequest {
  Scan scan = Scan::kIncomplete;
  std::size_t consumed = 0;  // bytes of `received` the request took, when complete
  std::string request;       // its head and body as the router reads them, when complete
};

// The first request in `received`. Lines end in CR LF; a lone CR or LF, a Content-Length that is
// not one plain number, and a Content-Length beside a Transfer-Encoding are malformed (two
// readers could split such a stream into different requests). A chunked body (extensions
// skipped, trailer lines bounded as a head's are) is joined, and its head given a
// Content-Length instead of its Transfer-Encoding.
TakenRequest takeRequest(std::string_view received);

}  // namespace kuv::studio
