// Folder entries through FindFirstFileW / FindNextFileW.
#include <windows.h>

#include <optional>
#include <string_view>

#include "host/file_identity.h"
#include "host/folder_entries.h"
#include "host/wide_names.h"

namespace kuv {

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  const std::optional<std::wstring> wide = canNameFile(folder) ? wideText(folder) : std::nullopt;
  if (!wide) {
    return names;
  }
  // Looked at as characters: the second byte of a pair may be a "\" in the code page.
  const wchar_t last = wide->empty() ? L'\0' : wide->back();
  const bool ended = last == L'\\' || last == L'/' || last == L':';
  const std::wstring pattern = longForm(*wide + (ended ? L"*" : L"\\*"));
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    return names;
  }
  do {
    const std::wstring_view name = entry.cFileName;
    // An entry whose name the code page can't hold can't be named by the program either.
    std::string bytes = ansiText(name);
    if (name != L"." && name != L".." && canNameFile(bytes)) {
      names.push_back(std::move(bytes));
    }
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

FolderSize folderSize(const std::string& folder) {
  // Folders have no size here; the names are always read (and this host ignores case itself).
  return {.mayHoldEntries = !folderEntries(folder).empty(), .bytes = 0, .identity = std::nullopt};
}

std::optional<std::size_t> firstEntryOf(const std::string& folder,
                                        const std::vector<std::string>& names, bool folderWanted) {
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string path = folder + names[k];
    if (folderWanted ? isFolder(path) : isFoundFile(path)) {
      return k;
    }
  }
  return std::nullopt;
}

}  // namespace kuv
