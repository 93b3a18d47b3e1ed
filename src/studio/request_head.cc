// The request bounds, scanned afresh over the bytes received so far (at most a head's limit,
// so the rescans stay cheap).
#include "studio/request_head.h"

#include <optional>

namespace kuv::studio {
namespace {

struct ScannedHead {
  Scan scan = Scan::kIncomplete;
  std::size_t headLength = 0;     // bytes up to and with the blank line, when complete
  std::size_t contentLength = 0;  // the body's length, when not chunked
  bool chunked = false;
};

struct ScannedBody {
  Scan scan = Scan::kIncomplete;
  std::size_t consumed = 0;  // bytes the chunks and their trailer took
  std::string body;          // the chunks' data joined, when complete
};

constexpr std::size_t kChunkLineLimit = 1024;  // a chunk's size line, with its extensions

bool sameName(std::string_view name, std::string_view lowerCase) {
  if (name.size() != lowerCase.size()) {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c =
        name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    if (c != lowerCase[i]) {
      return false;
    }
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// A plain decimal number, else nothing; one of more than 9 digits reads as just past the body
// limit, so that it is refused as too large without being summed.
std::optional<std::size_t> lengthOf(std::string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  std::size_t value = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') {
      return std::nullopt;
    }
    value = text.size() > 9 ? kBodyLimit + 1 : value * 10 + static_cast<std::size_t>(digit - '0');
  }
  return value;
}

struct Line {
  std::string_view text;   // without its CR LF
  std::size_t end = 0;     // just after its LF
  bool whole = false;      // false: no LF yet
  bool malformed = false;  // a lone CR or LF
};

Line lineAt(std::string_view received, std::size_t at) {
  const std::size_t feed = received.find('\n', at);
  if (feed == std::string_view::npos) {
    return {};
  }
  Line line{.text = received.substr(at, feed - at), .end = feed + 1, .whole = true};
  if (line.text.empty() || line.text.back() != '\r') {
    line.malformed = true;
    return line;
  }
  line.text.remove_suffix(1);
  line.malformed = line.text.find('\r') != std::string_view::npos;
  return line;
}

struct Field {
  std::string_view name;
  std::string_view value;
  bool malformed = false;
};

Field fieldOf(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos ||
      line.substr(0, colon).find_first_of(" \t") != std::string_view::npos) {
    return {.name = {}, .value = {}, .malformed = true};
  }
  return {.name = line.substr(0, colon), .value = trimmed(line.substr(colon + 1))};
}

// Where the header lines starting at `at` end (after the blank line), or why they can't.
struct Lines {
  Scan scan = Scan::kIncomplete;
  std::size_t end = 0;
};

// Reads header lines from `at`, giving each to `take` (false from it: malformed); `count` is
// the lines already read since `start`, where the bounded part begins.
template <typename Take>
Lines headerLines(std::string_view received, std::size_t start, std::size_t at, std::size_t count,
                  Take take) {
  for (;;) {
    const Line line = lineAt(received, at);
    if (!line.whole) {
      return {
          .scan = received.size() - start > kHeadLimit ? Scan::kHeadTooLarge : Scan::kIncomplete,
          .end = 0};
    }
    if (line.end - start > kHeadLimit || ++count > kHeadLinesLimit) {
      return {.scan = Scan::kHeadTooLarge, .end = 0};
    }
    if (line.malformed) {
      return {.scan = Scan::kMalformed, .end = 0};
    }
    if (line.text.empty()) {
      return {.scan = Scan::kComplete, .end = line.end};
    }
    const Field field = fieldOf(line.text);
    if (field.malformed || !take(field)) {
      return {.scan = Scan::kMalformed, .end = 0};
    }
    at = line.end;
  }
}

ScannedHead headOnly(Scan scan) {
  ScannedHead head;
  head.scan = scan;
  return head;
}

ScannedHead scanHead(std::string_view received) {
  const Line request = lineAt(received, 0);
  if (!request.whole) {
    return headOnly(received.size() > kHeadLimit ? Scan::kHeadTooLarge : Scan::kIncomplete);
  }
  if (request.end > kHeadLimit) {
    return headOnly(Scan::kHeadTooLarge);
  }
  if (request.malformed || request.text.empty()) {
    return headOnly(Scan::kMalformed);
  }
  std::optional<std::size_t> length;
  bool lengthGiven = false;
  bool codingGiven = false;
  bool chunked = false;
  const Lines lines = headerLines(received, 0, request.end, 1, [&](const Field& field) {
    if (sameName(field.name, "content-length")) {
      const std::optional<std::size_t> value = lengthOf(field.value);
      if (!value || (lengthGiven && value != length)) {
        return false;
      }
      length = value;
      lengthGiven = true;
    } else if (sameName(field.name, "transfer-encoding")) {
      if (codingGiven) {
        return false;
      }
      codingGiven = true;
      chunked = sameName(field.value, "chunked");
    }
    return true;
  });
  if (lines.scan != Scan::kComplete) {
    return headOnly(lines.scan);
  }
  if (lengthGiven && codingGiven) {
    return headOnly(Scan::kMalformed);
  }
  if (codingGiven && !chunked) {
    return headOnly(Scan::kUnsupported);
  }
  if (length.value_or(0) > kBodyLimit) {
    return headOnly(Scan::kBodyTooLarge);
  }
  return {.scan = Scan::kComplete,
          .headLength = lines.end,
          .contentLength = length.value_or(0),
          .chunked = chunked};
}

// The size a chunk's size line gives ("1a3", "1a3;name=value"), or nothing.
std::optional<std::size_t> chunkSizeOf(std::string_view line) {
  std::size_t digits = 0;
  std::size_t size = 0;
  for (; digits < line.size() && digits < 9; ++digits) {
    const char c = line[digits];
    const int value = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (value < 0) {
      break;
    }
    size = size * 16 + static_cast<std::size_t>(value);
  }
  const std::string_view rest = trimmed(line.substr(digits));
  if (digits == 0 || digits > 8 || (!rest.empty() && rest.front() != ';')) {
    return std::nullopt;
  }
  return size;
}

// Framing beyond this many bytes is refused as too large: tiny chunks with long extension
// lines would otherwise hold far more than the body limit while the body stays small.
constexpr std::size_t kChunkedLimit = 2 * kBodyLimit;

ScannedBody scanChunks(std::string_view received) {
  ScannedBody scanned;
  std::size_t at = 0;
  for (;;) {
    const Line line = lineAt(received, at);
    if (!line.whole) {
      scanned.scan = received.size() - at > kChunkLineLimit ? Scan::kMalformed : Scan::kIncomplete;
      return scanned;
    }
    const std::optional<std::size_t> size =
        line.malformed || line.end - at > kChunkLineLimit ? std::nullopt : chunkSizeOf(line.text);
    if (!size) {
      scanned.scan = Scan::kMalformed;
      return scanned;
    }
    if (*size > kBodyLimit - scanned.body.size() || line.end > kChunkedLimit) {
      scanned.scan = Scan::kBodyTooLarge;
      return scanned;
    }
    if (*size == 0) {
      const Lines trailer =
          headerLines(received, line.end, line.end, 0, [](const Field&) { return true; });
      scanned.scan = trailer.scan;
      scanned.consumed = trailer.end;
      return scanned;
    }
    if (received.size() - line.end < *size + 2) {
      scanned.scan = Scan::kIncomplete;
      return scanned;
    }
    if (received.substr(line.end + *size, 2) != "\r\n") {
      scanned.scan = Scan::kMalformed;
      return scanned;
    }
    scanned.body.append(received.substr(line.end, *size));
    at = line.end + *size + 2;
  }
}

// `head` with its Transfer-Encoding and Content-Length lines replaced by one Content-Length.
std::string headWithLength(std::string_view head, std::size_t length) {
  std::string rewritten;
  std::size_t at = 0;
  for (bool first = true;; first = false) {
    const Line line = lineAt(head, at);
    if (!line.whole || line.text.empty()) {
      break;
    }
    const Field field = first ? Field{} : fieldOf(line.text);
    if (!sameName(field.name, "transfer-encoding") && !sameName(field.name, "content-length")) {
      rewritten.append(line.text).append("\r\n");
    }
    at = line.end;
  }
  return rewritten + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

TakenRequest notTaken(Scan scan) {
  TakenRequest taken;
  taken.scan = scan;
  return taken;
}

}  // namespace

TakenRequest takeRequest(std::string_view received) {
  const ScannedHead head = scanHead(received);
  if (head.scan != Scan::kComplete) {
    return notTaken(head.scan);
  }
  const std::string_view rest = received.substr(head.headLength);
  if (!head.chunked) {
    if (rest.size() < head.contentLength) {
      return notTaken(Scan::kIncomplete);
    }
    const std::size_t consumed = head.headLength + head.contentLength;
    return {.scan = Scan::kComplete,
            .consumed = consumed,
            .request = std::string(received.substr(0, consumed))};
  }
  ScannedBody body = scanChunks(rest);
  if (body.scan != Scan::kComplete) {
    return notTaken(body.scan);
  }
  return {
      .scan = Scan::kComplete,
      .consumed = head.headLength + body.consumed,
      .request = headWithLength(received.substr(0, head.headLength), body.body.size()) + body.body};
}
}  // namespace kuv::studio
