// Streams over memory, so that a run's console, its input and its output can stay in the
// process. memory_streams_posix.cc answers these with the C library's memory streams;
// memory_streams_windows.cc keeps the bytes in a scratch file that is deleted when closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace kuv {

// A stream whose bytes are kept: a console's text, or an image written. Throws std::bad_alloc
// when the stream can't be made.
class CapturedOutput {
 public:
  CapturedOutput();
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  std::FILE* file() const { return file_; }
  std::string text();  // everything written so far

 private:
  std::FILE* file_ = nullptr;
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
};

// A read-write stream over a scratch file of this process, deleted when closed; null when it
// can't be made. Closed by the caller (std::fclose will do).
std::FILE* scratchFileStream();

// Closes a stream made below: the bytes written are in place once it returns (on Windows they
// are copied there only now, and those past the end of the bytes are dropped).
void closeStream(std::FILE* stream);

struct StreamCloser {
  void operator()(std::FILE* stream) const { closeStream(stream); }
};
using OwnedStream = std::unique_ptr<std::FILE, StreamCloser>;

// A stream that reads `bytes` (which must outlive it); null when it can't be made. Closed by
// the caller (std::fclose will do).
std::FILE* readingStream(std::span<const std::uint8_t> bytes);

// A stream that writes over `bytes` (which must outlive it) from their first byte, never past
// their end; null when it can't be made. Closed by closeStream.
std::FILE* overwritingStream(std::span<std::uint8_t> bytes);

// A stream that takes every byte written and keeps none (a progress line no one reads); null
// when it can't be made. Closed by the caller (std::fclose will do).
std::FILE* discardingStream();

// A stream that writes over `bytes` (which must outlive it) the bytes written from the
// `skip`th on, as many as `bytes` holds, and takes and drops all the others; null when it
// can't be made. Closed by closeStream.
std::FILE* windowStream(std::span<std::uint8_t> bytes, std::size_t skip);

}  // namespace kuv
