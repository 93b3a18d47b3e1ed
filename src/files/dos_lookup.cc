// The exact name, then the name matched without regard to case, then the DOS name.
#include "files/dos_lookup.h"

#include <algorithm>
#include <map>
#include <optional>

#include "files/file_names.h"
#include "files/file_search.h"
#include "host/file_identity.h"

namespace kuv {
namespace {

bool fits(const std::string& path, bool last) {
  return last ? isFoundFile(path) : isFolder(path);
}

// The first entry of `folder` in byte order that equals `component` ignoring
// case and is of the kind wanted.
std::optional<std::string> matchingEntry(const std::string& folder, std::string_view component,
                                         bool last, const FolderLister& listFolder) {
  std::vector<std::string> matches;
  for (std::string& entry : listFolder(folder.empty() ? "." : folder)) {
    if (equalIgnoringCase(entry, component)) {
      matches.push_back(std::move(entry));
    }
  }
  std::sort(matches.begin(), matches.end());
  for (const std::string& match : matches) {
    if (fits(folder + match, last)) {
      return match;
    }
  }
  return std::nullopt;
}

// `name` below `folder`, component by component from the left, with no going
// back: a component kept or matched is final. Empty when one is not there.
std::string matchComponents(const std::string& folder, std::string_view name,
                            const FolderLister& listFolder) {
  std::string path = folder;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = name.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::string_view component = name.substr(start, last ? slash : slash - start);
    // "" (a leading or doubled "/"), "." and ".." are no entries to match.
    const bool fixed = !last && (component.empty() || component == "." || component == "..");
    std::string candidate = path + std::string(component);
    if (!fixed && !fits(candidate, last)) {
      std::optional<std::string> match = matchingEntry(path, component, last, listFolder);
      if (!match) {
        return {};
      }
      candidate = path + *match;
    }
    if (last) {
      return candidate;
    }
    path = candidate + "/";
    start = slash + 1;
  }
}

}  // namespace

std::string findFileInFolder(std::string_view folder, std::string_view word,
                             std::string_view extension, bool replace, Dialect dialect,
                             const FolderLister& listFolder) {
  const std::string name =
      replace ? buildFileName(word, extension, true, dialect) : std::string(word);
  std::string exact = std::string(folder) + name;
  if (isFoundFile(exact)) {
    return exact;
  }
  if (dialect == Dialect::kDos || !canNameFile(exact)) {
    return {};
  }
  // Both tries often match in the same folders: each is read once.
  std::map<std::string, std::vector<std::string>> read;
  const FolderLister readOnce = [&](const std::string& path) {
    auto [entry, isNew] = read.try_emplace(path);
    if (isNew) {
      entry->second = listFolder(path);
    }
    return entry->second;
  };
  std::string found = matchComponents(std::string(folder), name, readOnce);
  std::optional<std::string> dosName = buildDosFileName(word, extension, replace);
  if (found.empty() && dosName && withSlashes(*dosName) != name) {
    found = matchComponents(std::string(folder), withSlashes(*dosName), readOnce);
  }
  return found;
}

std::string findInputFile(const std::string& completedName, std::string_view extension,
                          Dialect dialect) {
  std::string found = findFileInFolder("", completedName, extension, false, dialect);
  return found.empty() ? completedName : found;
}

}  // namespace kuv
