// Memory streams of a POSIX C library: open_memstream for what is written, fmemopen to read.
#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

std::FILE* scratchFileStream() {
  return std::tmpfile();
}

void closeStream(std::FILE* stream) {
  std::fclose(stream);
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

namespace {

struct Window {
  std::span<std::uint8_t> bytes;
  std::size_t skip;
  std::size_t written = 0;  // bytes taken so far
};

ssize_t writeIntoWindow(void* cookie, const char* data, std::size_t size) {
  Window& window = *static_cast<Window*>(cookie);
  const std::size_t from = std::max(window.written, window.skip);
  const std::size_t to = std::min(window.written + size, window.skip + window.bytes.size());
  if (from < to) {
    std::memcpy(window.bytes.data() + (from - window.skip), data + (from - window.written),
                to - from);
  }
  window.written += size;
  return static_cast<ssize_t>(size);
}

int closeWindow(void* cookie) {
  delete static_cast<Window*>(cookie);
  return 0;
}

}  // namespace

std::FILE* windowStream(std::span<std::uint8_t> bytes, std::size_t skip) {
  auto* window = new Window{bytes, skip};
  std::FILE* stream = fopencookie(window, "wb", {nullptr, writeIntoWindow, nullptr, closeWindow});
  if (stream == nullptr) {
    delete window;
    return nullptr;
  }
  std::setvbuf(stream, nullptr, _IONBF, 0);  // straight into the bytes
  return stream;
}

}  // namespace kuv
