// Memory streams for a C library that has none (msvcrt): the bytes go through a scratch file,
// deleted when closed, and closeStream copies what was written into the caller's bytes.
#include <windows.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <optional>

#include "host/memory_streams.h"

namespace kuv {
namespace {

// Where the bytes of an open stream go when it is closed.
struct Target {
  std::span<std::uint8_t> bytes;
  std::size_t skip;
};

std::mutex targetsMutex;
std::map<std::FILE*, Target>& targets() {
  static std::map<std::FILE*, Target> open;
  return open;
}

std::FILE* streamInto(std::span<std::uint8_t> bytes, std::size_t skip) {
  std::FILE* file = scratchFileStream();
  if (file != nullptr) {
    const std::lock_guard lock(targetsMutex);
    targets()[file] = {bytes, skip};
  }
  return file;
}

}  // namespace

std::FILE* scratchFileStream() {
  // "D": deleted when closed. tmpfile() would write into the root of the drive.
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"kuv", 0, name) == 0) {
    return nullptr;
  }
  return _wfopen(name, L"w+bD");
}

CapturedOutput::CapturedOutput() : file_(scratchFileStream()) {
  if (file_ == nullptr) {
    throw std::bad_alloc();
  }
}

CapturedOutput::~CapturedOutput() {
  std::fclose(file_);
}

std::string CapturedOutput::text() {
  std::fflush(file_);
  const long end = std::ftell(file_);
  std::string bytes(end > 0 ? static_cast<std::size_t>(end) : 0, '\0');
  std::rewind(file_);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file_));
  std::fseek(file_, 0, SEEK_END);
  return bytes;
}

void closeStream(std::FILE* stream) {
  std::optional<Target> target;
  {
    const std::lock_guard lock(targetsMutex);
    const auto found = targets().find(stream);
    if (found != targets().end()) {
      target = found->second;
      targets().erase(found);
    }
  }
  if (target && std::fflush(stream) == 0 &&
      _fseeki64(stream, static_cast<long long>(target->skip), SEEK_SET) == 0) {
    std::fread(target->bytes.data(), 1, target->bytes.size(), stream);
  }
  std::fclose(stream);
}

std::FILE* readingStream(std::span<const std::uint8_t> bytes) {
  std::FILE* file = bytes.empty() ? _wfopen(L"NUL", L"rb") : scratchFileStream();
  if (file == nullptr || bytes.empty()) {
    return file;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    std::fclose(file);
    return nullptr;
  }
  std::rewind(file);
  return file;
}

std::FILE* overwritingStream(std::span<std::uint8_t> bytes) {
  return bytes.empty() ? discardingStream() : streamInto(bytes, 0);
}

std::FILE* discardingStream() {
  return _wfopen(L"NUL", L"wb");
}

std::FILE* windowStream(std::span<std::uint8_t> bytes, std::size_t skip) {
  return streamInto(bytes, skip);
}

}  // namespace kuv
