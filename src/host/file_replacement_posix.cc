// Replacement files on a POSIX host: a new file beside the target, made and renamed relative to
// the folder held open, carrying the target's owner, mode, access-control list and attributes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <utility>

#include "host/file_attributes.h"
#include "host/file_replacement.h"
#include "host/stop_signals.h"

namespace kuv {
namespace {

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string entryOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

int openFolder(const std::string& path) {
  return open(folderOf(path).empty() ? "." : folderOf(path).c_str(),
              O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// A new file of `mode` (as the umask leaves it) as `stem` + a unique suffix in `folder`; its entry
// name, and -1 with errno set when none can be made.
int createUnique(int folder, const std::string& stem, std::string& entry, mode_t mode) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Asked of the kernel: std::random_device first asks the processor what it offers, which
  // traps to the hypervisor on a virtual machine (some 10 us a run).
  std::uint32_t seed = 0;
  if (getentropy(&seed, sizeof seed) != 0) {
    seed = std::random_device()();
  }
  std::minstd_rand random(seed);
  for (int attempt = 0; attempt < 100; ++attempt) {
    entry = stem;
    for (int letter = 0; letter < 6; ++letter) {
      entry.push_back(kLetters[random() % (sizeof kLetters - 1)]);
    }
    const int fd = openat(folder, entry.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}

// Short enough that the suffix still fits in a folder entry.
std::string stemFor(const std::string& target, const char* kind) {
  return "." + entryOf(target).substr(0, 200) + ".kuv-" + kind + "-";
}

ReplacementFile makeReplacement(const std::string& target, bool held) {
  const HeldStops stops;  // no stop between the making and the hold
  ReplacementFile made;
  struct stat old {};
  const bool exists = stat(target.c_str(), &old) == 0;
  if (!exists && errno == ENAMETOOLONG) {
    return made;  // no file can take the name
  }
  const int folder = openFolder(target);
  std::string entry;
  // With no old file, what fopen would make: the umask, or the folder's default access list.
  const int fd =
      folder < 0 ? -1 : createUnique(folder, stemFor(target, "new"), entry, exists ? 0600 : 0666);
  if (fd < 0) {
    made.folderClosed = errno == EACCES || errno == EPERM || errno == EROFS;
    if (folder >= 0) {
      close(folder);
    }
    return made;
  }
  if (!carryAttributesOf(target, exists ? &old : nullptr, fd)) {
    close(fd);
    unlinkat(folder, entry.c_str(), 0);
    close(folder);
    made.keepsTooLittle = true;
    return made;
  }
  made.file.reset(fdopen(fd, "wb"));
  if (!made.file) {
    close(fd);
    unlinkat(folder, entry.c_str(), 0);
    close(folder);
    return made;
  }
  made.name = folderOf(target) + entry;
  if (held) {
    made.hold = holdNewFile(folder, entry);
  } else {
    close(folder);
  }
  return made;
}

// True when the name of the folder still leads to the folder held.
bool isStillThere(int folder, const std::string& target) {
  struct stat held {};
  struct stat named {};
  const std::string path = folderOf(target).empty() ? "." : folderOf(target);
  return fstat(folder, &held) == 0 && stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// In a folder that was moved or replaced while the run went on, the output's name leads
// elsewhere now: nothing is put there, nor beside a header of the old folder.
bool renameHeld(const ReplacementFile& replacement, const std::string& target, unsigned flags) {
  const int folder = heldFolder(replacement.hold);
  const std::string from = entryOf(replacement.name);
  const std::string to = entryOf(target);
  if (!isStillThere(folder, target)) {
    return false;
  }
  if (renameat2(folder, from.c_str(), folder, to.c_str(), flags) == 0) {
    return true;
  }
  if (flags == 0 || (errno != EINVAL && errno != ENOSYS)) {
    return false;
  }
  // A file system that can't refuse to replace: a second name is never made over an entry.
  if (linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) {
    return false;
  }
  unlinkat(folder, from.c_str(), 0);
  return true;
}

// False when the copy falls short; `copy` is closed either way.
bool copyBytes(int from, int copy) {
  char block[65536];
  ssize_t got = 0;
  bool copied = true;
  while (copied && (got = read(from, block, sizeof block)) > 0) {
    copied = write(copy, block, static_cast<std::size_t>(got)) == got;
  }
  return close(copy) == 0 && copied && got == 0;
}

}  // namespace

ReplacementFile createReplacementFor(const std::string& target) {
  return makeReplacement(target, false);
}

ReplacementFile createHeldReplacementFor(const std::string& target) {
  return makeReplacement(target, true);
}

bool putInPlaceOf(ReplacementFile& replacement, const std::string& target) {
  if (replacement.hold < 0) {
    return putInPlaceOf(replacement.name, target);
  }
  const int folder = heldFolder(replacement.hold);
  // As in the call by names below: the old file goes only when closed, after the rename.
  const int old = openat(folder, entryOf(target).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  const bool renamed = renameHeld(replacement, target, 0);
  if (old >= 0) {
    close(old);
  }
  if (renamed) {
    releaseHold(std::exchange(replacement.hold, -1));
  }
  return renamed;
}

bool putInPlaceIfFree(ReplacementFile& replacement, const std::string& target) {
  if (replacement.hold < 0) {
    return putInPlaceIfFree(replacement.name, target);
  }
  if (!renameHeld(replacement, target, RENAME_NOREPLACE)) {
    return false;
  }
  releaseHold(std::exchange(replacement.hold, -1));
  return true;
}

void removeReplacement(ReplacementFile& replacement) {
  if (replacement.hold < 0) {
    std::remove(replacement.name.c_str());
  } else {
    removeHeldFile(std::exchange(replacement.hold, -1));
  }
}

bool putInPlaceOf(const std::string& replacement, const std::string& target) {
  // The rename drops the last name of the file it replaces while it holds the folder, and
  // the kernel frees the file's pages right there (tmpfs, ext4): every other run writing
  // into the folder waits. Held open, the old file goes only when it is closed, after.
  const int old = open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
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

InPlaceFile openInPlaceWithBackup(const std::string& target) {
  const HeldStops stops;  // the copy is held before the file is emptied
  const int from = open(target.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) {
    return {};
  }
  const int folder = openFolder(target);
  std::string entry;
  const int copy = folder < 0 ? -1 : createUnique(folder, stemFor(target, "old"), entry, 0600);
  const bool copied = copy >= 0 && copyBytes(from, copy);
  close(from);
  int to = copied ? open(target.c_str(), O_WRONLY | O_CLOEXEC) : -1;
  const int restoreTo = to < 0 ? -1 : dup(to);
  InPlaceFile written;
  if (restoreTo >= 0) {
    written.hold = holdBackup(dup(folder), entry, restoreTo, to);
  }
  if (written.hold < 0 || ftruncate(to, 0) != 0) {
    if (copy >= 0) {
      unlinkat(folder, entry.c_str(), 0);
    }
    releaseHold(std::exchange(written.hold, -1));
  } else {
    written.file.reset(fdopen(std::exchange(to, -1), "wb"));
  }
  for (const int fd : {folder, to}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  return written;
}

bool putBackupBack(InPlaceFile& written) {
  written.file.reset();
  return restoreBackup(std::exchange(written.hold, -1));
}

void removeBackup(InPlaceFile& written) {
  removeHeldFile(std::exchange(written.hold, -1));
}

}  // namespace kuv
