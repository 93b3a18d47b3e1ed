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

// A look-up of a name that is not there costs about as much as reading two entries of a
// folder (tmpfs and ext4, with entries of 20 to 40 bytes).
constexpr std::uintmax_t kFolderBytesPerLookUp = 64;
constexpr std::size_t kMostLettersLookedUp = 10;

struct Probe {
  bool answered = false;
  std::optional<std::string> match;
};

// The answer of matchingEntry without reading the folder, where looking up each letter case
// of `component` is quicker: in a folder of a thousand pictures a header that is missing
// would read the whole folder on every run. The cases are looked up in byte order (upper
// case first, the leftmost letter first), so the first that is of the kind wanted is the
// entry that reading the folder would have chosen; a folder that can't be read matches
// nothing either way.
Probe probedEntry(const std::string& folder, std::string_view component, bool last) {
  std::vector<std::size_t> letters;
  for (std::size_t k = 0; k < component.size(); ++k) {
    const char lower = static_cast<char>(component[k] | 0x20);
    if (lower >= 'a' && lower <= 'z') {
      letters.push_back(k);
    }
  }
  if (letters.size() > kMostLettersLookedUp) {
    return {};
  }
  const std::uintmax_t cases = std::uintmax_t{1} << letters.size();
  const FolderSize size = folderSize(folder.empty() ? "." : folder);
  if (!size.readable) {
    return {true, std::nullopt};
  }
  if (cases * kFolderBytesPerLookUp > size.bytes) {
    return {};
  }
  std::vector<std::string> names(cases, std::string(component));
  for (std::uintmax_t lowered = 0; lowered < cases; ++lowered) {
    std::string& name = names[lowered];
    for (std::size_t k = 0; k < letters.size(); ++k) {
      const bool lower = ((lowered >> (letters.size() - 1 - k)) & 1) != 0;
      const char upper = static_cast<char>(component[letters[k]] & ~0x20);
      name[letters[k]] = lower ? static_cast<char>(upper | 0x20) : upper;
    }
  }
  const std::optional<std::size_t> first = firstEntryOf(folder, names, !last);
  return {true, first ? std::optional<std::string>(names[*first]) : std::nullopt};
}

// The first entry of `folder` in byte order that equals `component` ignoring
// case and is of the kind wanted. Only the folder lister that reads folders as they are may
// be bypassed by probing.
std::optional<std::string> matchingEntry(const std::string& folder, std::string_view component,
                                         bool last, const FolderLister& listFolder, bool mayProbe) {
  if (mayProbe) {
    Probe probe = probedEntry(folder, component, last);
    if (probe.answered) {
      return std::move(probe.match);
    }
  }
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
                            const FolderLister& listFolder, bool mayProbe) {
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
      std::optional<std::string> match = matchingEntry(path, component, last, listFolder, mayProbe);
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

std::string findInFolder(std::string_view folder, std::string_view word, std::string_view extension,
                         bool replace, Dialect dialect, const FolderLister& listFolder,
                         bool mayProbe) {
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
  std::string found = matchComponents(std::string(folder), name, readOnce, mayProbe);
  std::optional<std::string> dosName = buildDosFileName(word, extension, replace);
  if (found.empty() && dosName && withSlashes(*dosName) != name) {
    found = matchComponents(std::string(folder), withSlashes(*dosName), readOnce, mayProbe);
  }
  return found;
}

}  // namespace

std::string findFileInFolder(std::string_view folder, std::string_view word,
                             std::string_view extension, bool replace, Dialect dialect) {
  return findInFolder(folder, word, extension, replace, dialect, folderEntries, true);
}

std::string findFileInFolder(std::string_view folder, std::string_view word,
                             std::string_view extension, bool replace, Dialect dialect,
                             const FolderLister& listFolder) {
  return findInFolder(folder, word, extension, replace, dialect, listFolder, false);
}

std::string findInputFile(const std::string& completedName, std::string_view extension,
                          Dialect dialect) {
  std::string found = findFileInFolder("", completedName, extension, false, dialect);
  return found.empty() ? completedName : found;
}

}  // namespace kuv
