// Replacement files on a POSIX host: mkstemp beside the target, rename over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
  struct stat old {};
  const bool exists = stat(target.c_str(), &old) == 0;
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  // Short enough that the suffix still fits in a folder entry.
  std::string name = folder + "." + target.substr(folder.size(), 200) + ".XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    ReplacementFile none;
    none.folderClosed = errno == EACCES || errno == EPERM || errno == EROFS;
    return none;
  }
  // Only root (or a member of the group) may give the old owner; the file is then
  // as it was, else this user's, as a new file would be. Before the mode, which a
  // change of owner would strip of its set-user bits.
  const bool sameOwner = exists && fchown(fd, old.st_uid, old.st_gid) == 0;
  static_cast<void>(sameOwner);
  // A file system without modes (FAT) refuses this; its files all have the mount's.
  const bool modeKept = fchmod(fd, exists ? old.st_mode & 07777 : newFileMode()) == 0;
  static_cast<void>(modeKept);
  FileHandle file(fdopen(fd, "wb"));
  if (!file) {
    close(fd);
    unlink(name.c_str());
    return {};
  }
  return {std::move(file), name};
}

bool putInPlaceOf(const std::string& replacement, const std::string& target) {
  // The rename drops the last name of the file it replaces while it holds the folder, and
  // the kernel frees the file's pages right there (tmpfs, ext4): every other run writing
  // into the folder waits. Held open, the old file goes only when it is closed, after.
#if defined(O_PATH)
  const int old = open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
#else
  const int old = -1;  // no handle that needs no permission to read
#endif
  const bool renamed = std::rename(replacement.c_str(), target.c_str()) == 0;
  if (old >= 0) {
    close(old);
  }
  return renamed;
}

bool putInPlaceIfFree(const std::string& replacement, const std::string& target) {
  if (renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return false;
  }
  // A file system that can't refuse to replace: a second name is never made over an entry.
  if (link(replacement.c_str(), target.c_str()) != 0) {
    return false;
  }
  unlink(replacement.c_str());
  return true;
}

bool addSecondName(const std::string& path, const std::string& name) {
  return link(path.c_str(), name.c_str()) == 0;
}

bool mayWrite(const std::string& path) {
  return access(path.c_str(), W_OK) == 0;
}

bool removeFile(const std::string& path) {
  return unlink(path.c_str()) == 0;
}

}  // namespace kuv
