// Folder entries through opendir / readdir.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  // One stat, not an open: a folder that exists but can't be read answers every look-up as
  // one that can't be opened does, with nothing, whether it is read or looked up in.
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return {};
  }
  return {.mayHoldEntries = true,
          .bytes = info.st_size > 0 ? static_cast<std::uintmax_t>(info.st_size) : 0,
          .identity = FolderIdentity{.device = static_cast<std::uintmax_t>(info.st_dev),
                                     .inode = static_cast<std::uintmax_t>(info.st_ino)}};
}

std::optional<std::size_t> firstEntryOf(const std::string& folder,
                                        const std::vector<std::string>& names, bool folderWanted) {
  // Looked up inside the open folder: the folder's own path is walked once, not per name.
  const int at = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (at < 0) {
    return std::nullopt;
  }
  std::optional<std::size_t> found;
  for (std::size_t k = 0; k < names.size() && !found; ++k) {
    struct stat info {};
    if (fstatat(at, names[k].c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode) == folderWanted) {
      found = k;
    }
  }
  close(at);
  return found;
}

}  // namespace kuv
