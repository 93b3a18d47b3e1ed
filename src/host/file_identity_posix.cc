// File identity on a POSIX host: stat, lstat, fstat, readlink and realpath, device and inode.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>

#include "host/file_identity.h"

namespace kuv {
namespace {

constexpr int kLongestLinkChain = 40;           // as the host's own limit on links in a path
constexpr std::size_t kLinkTargetBytes = 4096;  // a target this long does not fit a path

// What `path` leads to, links followed; empty when nothing is there.
std::optional<struct stat> statusOf(const std::string& path) {
  struct stat info {};
  if (!canNameFile(path) || stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return info;
}

bool isSameNode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string entryOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// The target of the link `path`; empty when it can't be read.
std::string linkTarget(const std::string& path) {
  std::string target(kLinkTargetBytes, '\0');
  ssize_t length = readlink(path.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) == target.size()) {
    return {};
  }
  target.resize(static_cast<std::size_t>(length));
  return target;
}

std::atomic<bool> regularFilesOnly = false;

// Opened with O_NONBLOCK, which makes a FIFO without a writer (or a reader) fail or return at
// once instead of waiting; the flag is taken off again for the regular file that remains.
FileHandle openRegular(const std::string& path, int flags, const char* mode) {
  const int descriptor = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    return nullptr;
  }
  struct stat info {};
  const bool regular = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
  const int status = regular ? fcntl(descriptor, F_GETFL) : -1;
  // Emptied only once it is known to be a regular file, as "wb" would have emptied it.
  const bool ready = status >= 0 && fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) == 0 &&
                     ((flags & O_ACCMODE) == O_RDONLY || ftruncate(descriptor, 0) == 0);
  std::FILE* file = ready ? fdopen(descriptor, mode) : nullptr;
  if (file == nullptr) {
    close(descriptor);
  }
  return FileHandle(file);
}

bool isLink(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// N for the link /proc/self/fd/N or /dev/fd/N, which stands for this process's descriptor N
// (and leads to no name where it is a socket); -1 for every other name.
int descriptorNamed(const std::string& path) {
  for (const std::string_view folder : {"/proc/self/fd/", "/dev/fd/"}) {
    const std::string_view rest =
        std::string_view(path).substr(path.starts_with(folder) ? folder.size() : path.size());
    if (!rest.empty() && rest.size() < 9 &&
        rest.find_first_not_of("0123456789") == std::string_view::npos) {
      return std::stoi(std::string(rest));
    }
  }
  return -1;
}

}  // namespace

bool canNameFile(std::string_view path) {
  return path.find('\0') == std::string_view::npos;
}

FileHandle openForReading(const std::string& path) {
  // No file has the empty name (a header that was not found): not even asked.
  if (!canNameFile(path) || path.empty()) {
    return nullptr;
  }
  if (regularFilesOnly) {
    return openRegular(path, O_RDONLY, "rb");
  }
  FileHandle file(std::fopen(path.c_str(), "rb"));
  struct stat info {};
  // fopen succeeds on a folder here; reading it would fail later.
  if (!file || fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
    return nullptr;
  }
  return file;
}

FileHandle openForWriting(const std::string& path) {
  if (!canNameFile(path)) {
    return nullptr;
  }
  if (regularFilesOnly) {
    return openRegular(path, O_WRONLY | O_CREAT, "wb");
  }
  FileHandle file(std::fopen(path.c_str(), "wb"));
  if (file) {
    return file;
  }
  std::string end = path;
  for (int hop = 0; hop < kLongestLinkChain && isLink(end); ++hop) {
    const int descriptor = descriptorNamed(end);
    struct stat info {};
    if (descriptor >= 0 && fstat(descriptor, &info) == 0 && S_ISSOCK(info.st_mode)) {
      const int copy = dup(descriptor);
      file.reset(copy < 0 ? nullptr : fdopen(copy, "wb"));
      if (copy >= 0 && !file) {
        close(copy);
      }
      return file;
    }
    const std::string target = linkTarget(end);
    if (target.empty()) {
      break;
    }
    end = target[0] == '/' ? target : folderOf(end).append(target);
  }
  return nullptr;
}

bool isOpenStream(const std::string& path) {
  const std::optional<struct stat> info = statusOf(path);
  return info && (S_ISCHR(info->st_mode) || S_ISBLK(info->st_mode) || S_ISFIFO(info->st_mode) ||
                  S_ISSOCK(info->st_mode));
}

void openRegularFilesOnly() {
  regularFilesOnly = true;
}

std::optional<FileVersion> fileVersionOf(const std::string& path) {
  const std::optional<struct stat> info = statusOf(path);
  if (!info) {
    return std::nullopt;
  }
  return FileVersion{.volume = static_cast<std::uint64_t>(info->st_dev),
                     .file = static_cast<std::uint64_t>(info->st_ino),
                     .size = static_cast<std::uint64_t>(info->st_size),
                     .changedSeconds = static_cast<std::int64_t>(info->st_mtim.tv_sec),
                     .changedTicks = static_cast<std::int64_t>(info->st_mtim.tv_nsec)};
}

bool isSymbolicLink(const std::string& path) {
  return canNameFile(path) && isLink(path);
}

bool createFolder(const std::string& path) {
  return canNameFile(path) && mkdir(path.c_str(), 0777) == 0;
}

bool isFoundFile(const std::string& path) {
  std::optional<struct stat> info = statusOf(path);
  return info && !S_ISDIR(info->st_mode);
}

bool isFolder(const std::string& path) {
  std::optional<struct stat> info = statusOf(path);
  return info && S_ISDIR(info->st_mode);
}

bool isPlainFile(const std::string& path) {
  struct stat info {};
  return canNameFile(path) && lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isRegularFile(const std::string& path) {
  std::optional<struct stat> info = statusOf(path);
  return info && S_ISREG(info->st_mode);
}

FileKind fileKindOf(const std::string& path) {
  struct stat info {};
  if (!canNameFile(path) || lstat(path.c_str(), &info) != 0) {
    return FileKind::kNothing;
  }
  const bool link = S_ISLNK(info.st_mode);
  // Only a link needs the second question, about what it leads to.
  if (link && stat(path.c_str(), &info) != 0) {
    return FileKind::kNothing;
  }
  if (S_ISDIR(info.st_mode)) {
    return FileKind::kFolder;
  }
  return S_ISREG(info.st_mode) && !link ? FileKind::kPlainFile : FileKind::kOtherFile;
}

bool isSameFile(const std::string& left, const std::string& right) {
  if (left == right) {
    return true;
  }
  std::optional<struct stat> a = statusOf(left);
  std::optional<struct stat> b = statusOf(right);
  return a && b && isSameNode(*a, *b);
}

bool isSameFileAsAny(const std::string& path, const std::vector<std::string>& others) {
  if (std::find(others.begin(), others.end(), path) != others.end()) {
    return true;
  }
  const std::optional<struct stat> a = statusOf(path);
  if (!a) {
    return false;
  }
  return std::any_of(others.begin(), others.end(), [&a](const std::string& other) {
    const std::optional<struct stat> b = statusOf(other);
    return b && isSameNode(*a, *b);
  });
}

std::string danglingLinkTarget(const std::string& path) {
  if (!canNameFile(path) || statusOf(path)) {
    return {};
  }
  std::string end = path;
  bool followed = false;
  for (int hop = 0; hop < kLongestLinkChain && isLink(end); ++hop) {
    std::string target = linkTarget(end);
    if (target.empty()) {
      return {};
    }
    end = target[0] == '/' ? target : folderOf(end).append(target);
    followed = true;
  }
  return followed ? end : std::string{};
}

std::string writtenFile(const std::string& path) {
  if (!canNameFile(path)) {
    return {};
  }
  if (!isLink(path)) {
    return path;
  }
  if (statusOf(path)) {
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr),
                                                           &std::free);
    return real != nullptr ? std::string(real.get()) : std::string{};
  }
  std::string end = danglingLinkTarget(path);
  return isLink(end) ? std::string{} : end;  // a loop ends on a link
}

bool isSameFolderEntry(const std::string& left, const std::string& right) {
  if (entryOf(left) != entryOf(right)) {
    return false;
  }
  std::optional<struct stat> a = statusOf(folderOf(left));
  std::optional<struct stat> b = statusOf(folderOf(right));
  return a && b && isSameNode(*a, *b);
}

bool isSameFolder(const std::string& left, const std::string& right) {
  std::optional<struct stat> a = statusOf(left.empty() ? "." : left);
  std::optional<struct stat> b = statusOf(right.empty() ? "." : right);
  return a && b && S_ISDIR(a->st_mode) && isSameNode(*a, *b);
}

std::string nameAsMade(const std::string& path) {
  return path;
}

std::vector<std::string> otherNamesOf(const std::string& path) {
  static_cast<void>(path);
  return {};
}

}  // namespace kuv
