// File identity on Windows: file attributes, volume serial number and file index.
#include <windows.h>

#include <optional>

#include "host/file_identity.h"
#include "host/windows_names.h"

namespace kuv {
namespace {

struct Status {
  DWORD attributes;
  DWORD volume;
  ULONGLONG index;
};

// What `path` leads to, links followed (`follow`) or not; nothing when nothing is there.
std::optional<Status> statusOf(const std::string& path, bool follow = true) {
  if (!canNameFile(path) || path.empty()) {
    return std::nullopt;
  }
  // No access asked for: a file that may not be read still tells who it is.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Some files can't be opened at all (in use without sharing), yet they are there.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      return std::nullopt;
    }
    return Status{attributes, 0, 0};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  const bool disk = GetFileType(file) == FILE_TYPE_DISK;
  CloseHandle(file);
  if (!known) {
    // A device (NUL, CON) exists but has no file index.
    const DWORD kind = disk ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DEVICE;
    return Status{kind, 0, 0};
  }
  const ULONGLONG index = (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return Status{info.dwFileAttributes, info.dwVolumeSerialNumber, index};
}

bool isSameNode(const Status& a, const Status& b) {
  return (a.volume != 0 || a.index != 0) && a.volume == b.volume && a.index == b.index;
}

// Equal as the file system compares names: without regard to case.
bool equalNames(const std::string& left, const std::string& right) {
  if (left == right) {
    return true;
  }
  // Bytes that are no characters of the code page name no file that could match.
  auto wide = [](const std::string& text) {
    const int size = static_cast<int>(text.size());
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    const int length =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, result.data(), size);
    result.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return result;
  };
  const std::wstring a = wide(left);
  const std::wstring b = wide(right);
  return !a.empty() && !b.empty() &&
         CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

FileHandle openForReading(const std::string& path) {
  // fopen refuses a folder here.
  return FileHandle(canNameFile(path) ? std::fopen(path.c_str(), "rb") : nullptr);
}

FileHandle openForWriting(const std::string& path) {
  return FileHandle(canNameFile(path) ? std::fopen(path.c_str(), "wb") : nullptr);
}

bool isFoundFile(const std::string& path) {
  std::optional<Status> status = statusOf(path);
  return status && (status->attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool isFolder(const std::string& path) {
  std::optional<Status> status = statusOf(path);
  return status && (status->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isPlainFile(const std::string& path) {
  std::optional<Status> status = statusOf(path, false);
  const DWORD notPlain =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  return status && (status->attributes & notPlain) == 0;
}

bool isSameFile(const std::string& left, const std::string& right) {
  if (left == right || (canNameFile(left) && canNameFile(right) && equalNames(left, right))) {
    return true;
  }
  std::optional<Status> a = statusOf(left);
  std::optional<Status> b = statusOf(right);
  return a && b && isSameNode(*a, *b);
}

// Links need a privilege here and are not followed to where they lead: a name
// that exists as a link but leads nowhere gives no target.
std::string danglingLinkTarget(const std::string& path) {
  static_cast<void>(path);
  return {};
}

std::string writtenFile(const std::string& path) {
  if (!canNameFile(path)) {
    return {};
  }
  std::optional<Status> self = statusOf(path, false);
  if (!self || (self->attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return path;
  }
  // A link that leads to a file: that file's own name, without the "\\?\" mark.
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return {};
  }
  std::string name(MAX_PATH * 4, '\0');
  const DWORD length =
      GetFinalPathNameByHandleA(file, name.data(), static_cast<DWORD>(name.size()), 0);
  CloseHandle(file);
  if (length == 0 || length >= name.size()) {
    return {};
  }
  name.resize(length);
  return name.starts_with("\\\\?\\") ? name.substr(4) : name;
}

bool isSameFolderEntry(const std::string& left, const std::string& right) {
  if (!canNameFile(left) || !canNameFile(right)) {
    return false;
  }
  const std::size_t leftStart = windowsEntryStart(left);
  const std::size_t rightStart = windowsEntryStart(right);
  if (!equalNames(left.substr(leftStart), right.substr(rightStart))) {
    return false;
  }
  // "dir\." is the folder itself, also for a bare drive ("C:." is its current folder).
  std::optional<Status> a = statusOf(left.substr(0, leftStart) + ".");
  std::optional<Status> b = statusOf(right.substr(0, rightStart) + ".");
  return a && b && isSameNode(*a, *b);
}

bool isSameFolder(const std::string& left, const std::string& right) {
  // As above: "dir\." is the folder itself, "C:." a drive's current folder.
  std::optional<Status> a = statusOf(left + ".");
  std::optional<Status> b = statusOf(right + ".");
  return a && b && (a->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && isSameNode(*a, *b);
}

}  // namespace kuv
