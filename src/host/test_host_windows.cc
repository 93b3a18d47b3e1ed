// What the tests ask of a Windows host; what it lacks (pseudo-terminals, sockets as files,
// streams of calls, file-size limits) is reported as not made.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "host/memory_streams.h"
#include "host/test_host.h"

namespace kuv {

void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
  _putenv_s(name.c_str(), value ? value->c_str() : "");
}

// Independent of the program's own long form (host/wide_names.h): every name gets it here.
std::filesystem::path fixturePath(const std::string& path) {
  const int size = static_cast<int>(path.size());
  std::wstring wide(path.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      std::max(0, MultiByteToWideChar(CP_ACP, 0, path.data(), size, wide.data(), size))));
  std::wstring full(GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr), L'\0');
  full.resize(
      GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
  return L"\\\\?\\" + full;
}

bool makeHostFolder(const std::string& path) {
  return CreateDirectoryW(fixturePath(path).c_str(), nullptr) != 0;
}

bool hostEntryExists(const std::string& path) {
  return GetFileAttributesW(fixturePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string shortNameOf(const std::string& path) {
  std::wstring name(MAX_PATH, L'\0');
  const DWORD length = GetShortPathNameW(fixturePath(path).c_str(), name.data(), MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    return "";
  }
  name.resize(length);
  name.erase(0, name.find_last_of(L'\\') + 1);
  std::string bytes(name.size() * 2, '\0');
  bytes.resize(static_cast<std::size_t>(std::max(
      0, WideCharToMultiByte(CP_ACP, 0, name.data(), static_cast<int>(name.size()), bytes.data(),
                             static_cast<int>(bytes.size()), nullptr, nullptr))));
  return bytes;
}

bool makeFifo(const std::string& path) {
  static_cast<void>(path);
  return false;
}

// Windows folders can't be closed to new files without access lists of their own.
ClosedFolder::ClosedFolder(const std::string& path) : path_(path) {}

ClosedFolder::~ClosedFolder() = default;

bool runsAsRoot() {
  return false;
}

unsigned fileCreationMask() {
  return 0;
}

unsigned ansiCodePage() {
  return GetACP();
}

std::FILE* scratchStream() {
  return scratchFileStream();
}

std::FILE* memoryStream(std::string_view bytes) {
  std::FILE* file = scratchStream();
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    if (file != nullptr) {
      std::fclose(file);
    }
    return nullptr;
  }
  std::rewind(file);
  return file;
}

std::FILE* streamOfCalls(const StreamCalls&, const char*) {
  return nullptr;
}

std::string makeFreshFolder(const std::string& base, const std::string& prefix) {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = base + "\\" + prefix + std::to_string(random());
    if (makeHostFolder(path)) {
      return path;
    }
  }
  return "";
}

std::string quickScratchBase() {
  const char* chosen = std::getenv("TMPDIR");
  if (chosen != nullptr && *chosen != '\0') {
    return chosen;
  }
  std::error_code error;
  return std::filesystem::temp_directory_path(error).string();
}

std::string makeSocketFile(const std::string& path) {
  return "no sockets in the Windows file system: " + path;
}

// No pseudo-terminals: the pair is never opened.
TerminalAndPipe::TerminalAndPipe() = default;
TerminalAndPipe::~TerminalAndPipe() = default;

FileSizeLimit::FileSizeLimit(std::uint64_t) {}
FileSizeLimit::~FileSizeLimit() = default;

StandardErrorToFile::StandardErrorToFile(const std::string& path) {
  std::fflush(stderr);
  const int file = _wopen(fixturePath(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                          _S_IREAD | _S_IWRITE);
  if (file < 0) {
    return;
  }
  saved_ = _dup(2);
  if (saved_ >= 0 && _dup2(file, 2) < 0) {
    _close(saved_);
    saved_ = -1;
  }
  _close(file);
}

StandardErrorToFile::~StandardErrorToFile() {
  if (saved_ >= 0) {
    std::fflush(stderr);
    _dup2(saved_, 2);
    _close(saved_);
  }
}

}  // namespace kuv
