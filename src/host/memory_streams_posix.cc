// Memory streams of a POSIX C library: open_memstream for what is written, fmemopen to read.
#include <cstdlib>
#include <new>

#include "host/memory_streams.h"

namespace kuv {

CapturedOutput::CapturedOutput() : file_(open_memstream(&buffer_, &size_)) {
  if (file_ == nullptr) {
    throw std::bad_alloc();
  }
}

CapturedOutput::~CapturedOutput() {
  std::fclose(file_);
  std::free(buffer_);
}

std::string CapturedOutput::text() {
  std::fflush(file_);
  return {buffer_, size_};
}

std::FILE* readingStream(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) {
    return std::fopen("/dev/null", "rb");
  }
  // A stream opened to read never writes into its buffer.
  return fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb");
}

std::FILE* overwritingStream(std::span<std::uint8_t> bytes) {
  if (bytes.empty()) {
    return discardingStream();
  }
  // "r+" keeps the bytes' size as the stream's, so no NUL is ever written after them (as "w"
  // would at each flush).
  std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "r+");
  if (stream != nullptr) {
    std::setvbuf(stream, nullptr, _IONBF, 0);  // straight into the bytes
  }
  return stream;
}

std::FILE* discardingStream() {
  return std::fopen("/dev/null", "wb");
}

}  // namespace kuv
