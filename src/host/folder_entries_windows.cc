// Folder entries through FindFirstFile / FindNextFile.
#include <windows.h>

#include <string_view>

#include "host/file_identity.h"
#include "host/folder_entries.h"

namespace kuv {

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  const char last = folder.empty() ? '\0' : folder.back();
  const std::string pattern = folder + (last == '\\' || last == '/' || last == ':' ? "*" : "\\*");
  WIN32_FIND_DATAA entry{};
  HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    return names;
  }
  do {
    const std::string_view name = entry.cFileName;
    if (name != "." && name != "..") {
      names.emplace_back(name);
    }
  } while (FindNextFileA(search, &entry));
  FindClose(search);
  return names;
}

FolderSize folderSize(const std::string& folder) {
  // Folders have no size here; the names are always read (and this host ignores case itself).
  return {!folderEntries(folder).empty(), 0};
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
