// File identity on Windows: file attributes, volume serial number and file index.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "host/file_identity.h"
#include "host/wide_names.h"
#include "host/windows_names.h"

namespace kuv {
namespace {

struct Status {
  DWORD attributes;
  DWORD volume;
  ULONGLONG index;
  ULONGLONG size = 0;
  ULONGLONG lastWrite = 0;  // 100 ns since 1601
};

// What `path` leads to, links followed (`follow`) or not; nothing when nothing is there.
std::optional<Status> statusOf(const std::string& path, bool follow = true) {
  const std::optional<std::wstring> name = wideFileName(path);
  if (!name) {
    return std::nullopt;
  }
  // No access asked for: a file that may not be read still tells who it is.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE file =
      CreateFileW(name->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Some files can't be opened at all (in use without sharing), yet they are there.
    const DWORD attributes = GetFileAttributesW(name->c_str());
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
  return Status{
      info.dwFileAttributes, info.dwVolumeSerialNumber, index,
      (ULONGLONG{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
      (ULONGLONG{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime};
}

// The folder part `folder` of a name ("" for the current folder, else ending in a separator
// or a drive's ":") as a name of the folder itself: "dir\." ("C:." is a drive's current
// folder). A long form "\\?\..." takes no ".": its last separator goes instead, but for a
// drive's root ("\\?\C:\"), which needs it.
std::string folderItself(const std::string& folder) {
  const bool longForm = folder.starts_with("\\\\?\\");
  if (!longForm || !(folder.ends_with("\\") || folder.ends_with("/"))) {
    return longForm ? folder : folder + ".";
  }
  const bool root = folder.size() == 7 && folder[5] == ':';
  return root ? folder : folder.substr(0, folder.size() - 1);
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
  const std::optional<std::wstring> a = wideText(left);
  const std::optional<std::wstring> b = wideText(right);
  return a && b && !a->empty() && !b->empty() &&
         CompareStringOrdinal(a->data(), static_cast<int>(a->size()), b->data(),
                              static_cast<int>(b->size()), TRUE) == CSTR_EQUAL;
}

FileHandle openWide(const std::string& path, const wchar_t* mode) {
  const std::optional<std::wstring> name = wideFileName(path);
  return FileHandle(name ? _wfopen(name->c_str(), mode) : nullptr);
}

// The name of the file that `file` has open, in the code page; empty when it has none there.
std::string finalName(HANDLE file) {
  std::wstring name(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), 0);
  if (length >= name.size()) {  // the size it needs, with the final NUL
    name.resize(length);
    length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), 0);
  }
  if (length == 0 || length >= name.size()) {
    return {};
  }
  name.resize(length);
  // Without the long form's mark: the file calls put it back where the name needs it.
  if (name.starts_with(L"\\\\?\\UNC\\")) {
    name = L"\\\\" + name.substr(8);
  } else if (name.starts_with(L"\\\\?\\")) {
    name = name.substr(4);
  }
  const std::string bytes = ansiText(name);
  return canNameFile(bytes) ? bytes : std::string();
}

}  // namespace

bool canNameFile(std::string_view path) {
  // "\\?\" may open a name; after it, and anywhere else, no "?" or "*" stands in a name.
  const std::size_t start = path.starts_with("\\\\?\\") ? 4 : 0;
  return path.find('\0') == std::string_view::npos &&
         path.find_first_of("?*", start) == std::string_view::npos;
}

FileHandle openForReading(const std::string& path) {
  const std::optional<std::wstring> name = wideFileName(path);
  // Shared for deleting too, so that another run may replace the file while this one reads
  // it (the reader keeps the old file). Without FILE_FLAG_BACKUP_SEMANTICS a folder is refused.
  HANDLE handle = name ? CreateFileW(name->c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                       : INVALID_HANDLE_VALUE;
  if (handle == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_RDONLY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  FileHandle file(_fdopen(fd, "rb"));
  if (!file) {
    _close(fd);
  }
  return file;
}

FileHandle openForWriting(const std::string& path) {
  return openWide(path, L"wb");
}

// Nothing to change yet: the one program that asks (the studio) is not built for Windows.
void openRegularFilesOnly() {}

std::optional<FileVersion> fileVersionOf(const std::string& path) {
  const std::optional<Status> status = statusOf(path);
  if (!status) {
    return std::nullopt;
  }
  constexpr ULONGLONG kTicksPerSecond = 10'000'000;
  return FileVersion{
      .volume = status->volume,
      .file = status->index,
      .size = status->size,
      .changedSeconds = static_cast<std::int64_t>(status->lastWrite / kTicksPerSecond),
      .changedTicks = static_cast<std::int64_t>(status->lastWrite % kTicksPerSecond)};
}

bool isSymbolicLink(const std::string& path) {
  const std::optional<Status> status = statusOf(path, false);
  return status && (status->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool createFolder(const std::string& path) {
  const std::optional<std::wstring> name = wideFileName(path);
  return name && CreateDirectoryW(name->c_str(), nullptr) != 0;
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

bool isRegularFile(const std::string& path) {
  std::optional<Status> status = statusOf(path);
  return status && (status->attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

FileKind fileKindOf(const std::string& path) {
  if (isFolder(path)) {
    return FileKind::kFolder;
  }
  if (!isFoundFile(path)) {
    return FileKind::kNothing;
  }
  return isPlainFile(path) ? FileKind::kPlainFile : FileKind::kOtherFile;
}

bool isOpenStream(const std::string& /*path*/) {
  return false;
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
bool isSameFileAsAny(const std::string& path, const std::vector<std::string>& others) {
  return std::any_of(others.begin(), others.end(),
                     [&path](const std::string& other) { return isSameFile(path, other); });
}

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
  // A link that leads to a file: that file's own name.
  const std::optional<std::wstring> name = wideFileName(path);
  HANDLE file =
      name ? CreateFileW(name->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)
           : INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) {
    return {};
  }
  std::string target = finalName(file);
  CloseHandle(file);
  return target;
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
  std::optional<Status> a = statusOf(folderItself(left.substr(0, leftStart)));
  std::optional<Status> b = statusOf(folderItself(right.substr(0, rightStart)));
  return a && b && isSameNode(*a, *b);
}

bool isSameFolder(const std::string& left, const std::string& right) {
  std::optional<Status> a = statusOf(folderItself(left));
  std::optional<Status> b = statusOf(folderItself(right));
  return a && b && (a->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && isSameNode(*a, *b);
}

std::string nameAsMade(const std::string& path) {
  if (path.starts_with("\\\\?\\")) {
    return path;  // taken as it stands
  }
  // No second byte of a pair is a dot or a blank in the code pages Windows has (0x40 and up).
  const std::size_t start = windowsEntryStart(path);
  std::size_t end = path.size();
  while (end > start && (path[end - 1] == '.' || path[end - 1] == ' ')) {
    --end;
  }
  // "." and ".." stay folders; a name of nothing but dots and blanks is no file's.
  return end == start ? path : path.substr(0, end);
}

std::vector<std::string> otherNamesOf(const std::string& path) {
  const std::optional<std::wstring> name = wideFileName(path);
  if (!name) {
    return {};
  }
  const std::string folder = path.substr(0, windowsEntryStart(path));
  std::vector<std::string> names;
  for (DWORD(WINAPI * nameOf)(LPCWSTR, LPWSTR, DWORD) : {GetLongPathNameW, GetShortPathNameW}) {
    std::wstring other(MAX_PATH, L'\0');
    DWORD length = nameOf(name->c_str(), other.data(), static_cast<DWORD>(other.size()));
    if (length >= other.size()) {  // the size it needs, with the final NUL
      other.resize(length);
      length = nameOf(name->c_str(), other.data(), static_cast<DWORD>(other.size()));
    }
    if (length == 0 || length >= other.size()) {
      continue;
    }
    other.resize(length);
    const std::size_t separator = other.find_last_of(L"\\/");
    const std::string entry =
        ansiText(other.substr(separator == std::wstring::npos ? 0 : separator + 1));
    if (!entry.empty() && canNameFile(entry) && !equalNames(folder + entry, path)) {
      names.push_back(folder + entry);
    }
  }
  return names;
}

}  // namespace kuv
