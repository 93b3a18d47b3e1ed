// Streams over memory, so that kuv's console, its input and its output stay in the process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace kuv::studio {

// A console whose text is kept: what kuv would have printed. Throws std::bad_alloc when the
// stream can't be made.
class CapturedConsole {
 public:
  CapturedConsole();
  ~CapturedConsole();
  CapturedConsole(const CapturedConsole&) = delete;
  CapturedConsole& operator=(const CapturedConsole&) = delete;

  std::FILE* file() const { return file_; }
  std::string text();  // everything written so far

 private:
  std::FILE* file_ = nullptr;
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
};

// A stream that reads `bytes` (which must outlive it); null when it can't be made. Closed by
// the caller.
std::FILE* readingStream(std::span<const std::uint8_t> bytes);

}  // namespace kuv::studio
