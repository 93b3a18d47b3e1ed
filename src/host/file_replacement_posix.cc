// Replacement files on a POSIX host: mkstemp beside the target, rename over it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "host/file_replacement.h"

namespace kuv {
namespace {

// What a file made by fopen would get.
mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666) & ~mask;
}

}  // namespace

ReplacementFile createReplacementFor(const std::string& target) {
  std::error_code missing;
  const std::filesystem::file_status old = std::filesystem::status(target, missing);
  const mode_t mode = missing
                          ? newFileMode()
                          : static_cast<mode_t>(old.permissions() & std::filesystem::perms::mask);
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  // Short enough that the suffix still fits in a folder entry.
  std::string name = folder + "." + target.substr(folder.size(), 200) + ".XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    return {};
  }
  FileHandle file(fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr);
  if (!file) {
    close(fd);
    unlink(name.c_str());
    return {};
  }
  return {std::move(file), name};
}

bool putInPlaceOf(const std::string& replacement, const std::string& target) {
  return std::rename(replacement.c_str(), target.c_str()) == 0;
}

bool addSecondName(const std::string& path, const std::string& name) {
  return link(path.c_str(), name.c_str()) == 0;
}

bool mayWrite(const std::string& path) {
  return access(path.c_str(), W_OK) == 0;
}

}  // namespace kuv
