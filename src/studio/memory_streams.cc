// Memory streams of the C library: open_memstream for a console, fmemopen for the pixels.
#include "studio/memory_streams.h"

#include <cstdlib>
#include <new>

namespace kuv::studio {

CapturedConsole::CapturedConsole() : file_(open_memstream(&buffer_, &size_)) {
  if (file_ == nullptr) {
    throw std::bad_alloc();
  }
}

CapturedConsole::~CapturedConsole() {
  std::fclose(file_);
  std::free(buffer_);
}

std::string CapturedConsole::text() {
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

}  // namespace kuv::studio
