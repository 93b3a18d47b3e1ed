// Run ends caught, scratch folders, captured consoles and the fixture files of the tests.
#include "test_support.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kuv {

RunEnd runEndOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunEnd& end) {
    return end;
  }
  ADD_FAILURE() << "the run did not end";
  return RunEnd{ExitCode::kSuccess, "", HelpScreen::kNone};
}

ScratchFolder::ScratchFolder() {
  std::string pattern = "/tmp/kuv_test_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
  }
  path_ = pattern;
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  // Unreadable files and folders made by a test must still go.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

EnvironmentOverride::EnvironmentOverride(const char* name, const std::optional<std::string>& value)
    : name_(name) {
  if (const char* old = std::getenv(name)) {
    old_ = old;
  }
  put(value);
}

EnvironmentOverride::~EnvironmentOverride() {
  put(old_);
}

void EnvironmentOverride::put(const std::optional<std::string>& value) {
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool fileExists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

std::set<std::string> folderEntries() {
  std::set<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
    entries.insert(entry.path().lexically_relative(".").string());
  }
  return entries;
}

TerminalAndPipe::TerminalAndPipe() {
  if (openpty(&terminal_, &terminalSide_, nullptr, nullptr, nullptr) != 0) {
    terminal_ = terminalSide_ = -1;
  }
  if (::pipe(pipe_) != 0) {
    pipe_[0] = pipe_[1] = -1;
  }
}

TerminalAndPipe::~TerminalAndPipe() {
  for (int fd : {terminal_, terminalSide_, pipe_[0], pipe_[1]}) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

std::string sizeLine(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + " " + std::to_string(height) + "\r\n";
}

void writeImage(const std::string& name, std::int64_t width, std::int64_t height,
                const std::string& pixels) {
  writeFile(name + ".q0", pixels);
  writeFile(name + ".ipr", sizeLine(width, height));
}

void writeHeaders(const std::string& name, const char* fal, const char* ipr) {
  if (fal != nullptr) {
    writeFile(name + ".fal", fal);
  }
  if (ipr != nullptr) {
    writeFile(name + ".ipr", ipr);
  }
}

bool makeSocket(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) {
    ADD_FAILURE() << "socket path too long: " << path;
    return false;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  unlink(path.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) {
    ADD_FAILURE() << "no socket for " << path;
    return false;
  }
  bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);  // the socket file stays
  if (!bound) {
    ADD_FAILURE() << "can't bind a socket to " << path;
  }
  return bound;
}

std::string testData(const std::string& name) {
  const std::string path = std::string(KUV_SOURCE_DIR) + "/tests/data/" + name;
  if (!fileExists(path)) {
    ADD_FAILURE() << "missing test data " << path;
  }
  return readFile(path);
}

CapturedConsole::CapturedConsole() : file_(open_memstream(&buffer_, &size_)) {}

CapturedConsole::~CapturedConsole() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
  std::free(buffer_);
}

std::string CapturedConsole::text() {
  std::fflush(file_);
  return std::string(buffer_, size_);
}

std::FILE* memoryFile(const std::string& bytes) {
  if (bytes.empty()) {
    return std::fopen("/dev/null", "rb");  // fmemopen refuses an empty buffer
  }
  // The stream owns its copy, so a temporary string may be passed.
  std::FILE* file = fmemopen(nullptr, bytes.size() + 1, "w+");  // room for its NUL
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

}  // namespace kuv
