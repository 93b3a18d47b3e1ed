// Folder entries through FindFirstFile / FindNextFile.
#include <windows.h>

#include <string_view>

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

}  // namespace kuv
