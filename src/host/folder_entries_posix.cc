// Folder entries through opendir / readdir.
#include <dirent.h>
#include <sys/stat.h>

#include <string_view>

#include "host/folder_entries.h"

namespace kuv {

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* stream = opendir(folder.c_str());
  if (stream == nullptr) {
    return names;
  }
  while (const dirent* entry = readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      names.emplace_back(name);
    }
  }
  closedir(stream);
  return names;
}

FolderSize folderSize(const std::string& folder) {
  DIR* stream = opendir(folder.c_str());
  if (stream == nullptr) {
    return {};
  }
  struct stat info {};
  const bool known = fstat(dirfd(stream), &info) == 0 && info.st_size > 0;
  closedir(stream);
  return {true, known ? static_cast<std::uintmax_t>(info.st_size) : 0};
}

}  // namespace kuv
