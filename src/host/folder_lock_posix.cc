// The folder lock on a POSIX host: flock on the folder itself, which every open of it locks apart.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "host/folder_lock.h"

namespace kuv {

FolderLock::FolderLock(const std::string& folder) {
  // The folder, not the file: a file replaced by a rename is a new file, and a lock on the
  // old one would not stop the next writer.
  const int descriptor =
      open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    return;
  }
  int locked = -1;
  while ((locked = flock(descriptor, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    close(descriptor);
    return;
  }
  handle_ = descriptor;
}

FolderLock::~FolderLock() {
  if (handle_ != -1) {
    close(static_cast<int>(handle_));
  }
}

}  // namespace kuv
