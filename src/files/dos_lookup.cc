// The exact name, then the name matched without regard to case, then the DOS name.
#include "files/dos_lookup.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <optional>

#include "files/file_names.h"
#include "host/file_identity.h"
#include "host/folder_entries.h"

namespace kuv {
namespace {

bool fits(const FolderView& view, const std::string& path, bool last) {
  return last ? view.isFile(path) : view.isFolder(path);
}

// A look-up of a name that is not there costs about as much as reading three or four
// entries of a folder: some 64 bytes of it on tmpfs and ext4 (entries of about 20 bytes).
constexpr std::uintmax_t kFolderBytesPerLookUp = 64;
constexpr std::size_t kMostLettersLookedUp = 10;

struct Probe {
  bool answered = false;
  std::optional<std::string> match;
};

// Where `component` has ASCII letters, whose case a look-up may vary.
std::vector<std::size_t> letterPlaces(std::string_view component) {
  std::vector<std::size_t> letters;
  for (std::size_t k = 0; k < component.size(); ++k) {
    const char lower = static_cast<char>(component[k] | 0x20);
    if (lower >= 'a' && lower <= 'z') {
      letters.push_back(k);
    }
  }
  return letters;
}

// The answer of matchingEntry without reading the folder, where looking up each letter case
// of `component` is quicker. The cases are looked up in byte order (upper case first, the
// leftmost letter first), so the first that is of the kind wanted is the entry that reading
// the folder would have chosen; a folder that can't be read matches nothing either way.
Probe probedEntry(const FolderView& view, const std::string& folder, std::string_view component,
                  bool last) {
  const std::string asked = folder.empty() ? "." : folder;
  if (!view.size || !view.firstOf || (view.held && view.held(asked) != nullptr)) {
    return {};
  }
  const std::vector<std::size_t> letters = letterPlaces(component);
  if (letters.size() > kMostLettersLookedUp) {
    return {};
  }
  const std::uintmax_t cases = std::uintmax_t{1} << letters.size();
  const FolderSize size = view.size(asked);
  if (!size.mayHoldEntries) {
    return {true, std::nullopt};
  }
  const std::uintmax_t affordable = size.bytes / kFolderBytesPerLookUp;
  if (view.laterLookUps > affordable || cases > affordable - view.laterLookUps) {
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
  const std::optional<std::size_t> first = view.firstOf(folder, names, !last);
  return {true, first ? std::optional<std::string>(names[*first]) : std::nullopt};
}

// The first entry of `folder` in byte order that equals `component` ignoring
// case and is of the kind wanted.
std::optional<std::string> matchingEntry(const FolderView& view, const std::string& folder,
                                         std::string_view component, bool last) {
  Probe probe = probedEntry(view, folder, component, last);
  if (probe.answered) {
    return std::move(probe.match);
  }
  const std::string asked = folder.empty() ? "." : folder;
  std::vector<std::string> matches;
  // Held entries are matched where they are: a large folder is not copied for each name.
  if (const std::vector<std::string>* held = view.held ? view.held(asked) : nullptr) {
    std::copy_if(
        held->begin(), held->end(), std::back_inserter(matches),
        [component](const std::string& entry) { return equalIgnoringCase(entry, component); });
  } else {
    for (std::string& entry : view.entries(asked)) {
      if (equalIgnoringCase(entry, component)) {
        matches.push_back(std::move(entry));
      }
    }
  }
  std::sort(matches.begin(), matches.end());
  for (const std::string& match : matches) {
    if (fits(view, folder + match, last)) {
      return match;
    }
  }
  return std::nullopt;
}

// `name` below `folder`, component by component from the left, with no going
// back: a component kept or matched is final. Empty when one is not there. `missing`, when
// given, is a whole name already looked for and not found as a file: not asked again.
std::string matchComponents(const FolderView& view, const std::string& folder,
                            std::string_view name, const std::string& missing = {}) {
  std::string path = folder;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = name.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::string_view component = name.substr(start, last ? slash : slash - start);
    // "" (a leading or doubled "/"), "." and ".." are no entries to match.
    const bool fixed = !last && (component.empty() || component == "." || component == "..");
    std::string candidate = path + std::string(component);
    const bool known = last && !missing.empty() && candidate == missing;
    if (!fixed && (known || !fits(view, candidate, last))) {
      std::optional<std::string> match = matchingEntry(view, path, component, last);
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

// `name` below `folder` as `rules` find it: as written, or matched without regard to case.
std::string findSpelling(const FolderView& view, const std::string& folder, const std::string& name,
                         const PathRules& rules) {
  if (rules.matchesCase) {
    return matchComponents(view, folder, name);
  }
  return view.isFile(folder + name) ? folder + name : std::string{};
}

// `view` with each folder's entries read once: both tries often match in the same folders.
FolderView readingOnce(const FolderView& view,
                       std::map<std::string, std::vector<std::string>>& read) {
  FolderView once = view;
  once.entries = [&view, &read](const std::string& path) {
    auto [entry, isNew] = read.try_emplace(path);
    if (isNew) {
      entry->second = view.entries(path);
    }
    return entry->second;
  };
  return once;
}

FolderSize rememberedSize(const FolderView& view, FolderMemory& memory, const std::string& folder) {
  auto [entry, isNew] = memory.sizes.try_emplace(folder);
  if (isNew) {
    entry->second = view.size(folder);
  }
  return entry->second;
}

// Where `folder` leads: its identity, or else its path. A NUL byte, which no path holds,
// keeps the two kinds of key apart.
std::string folderKey(const FolderView& view, FolderMemory& memory, const std::string& folder) {
  std::string path = folder.empty() ? "." : folder;
  if (view.size) {
    const std::optional<FolderIdentity> identity = rememberedSize(view, memory, path).identity;
    if (identity) {
      return std::string(1, '\0') + std::to_string(identity->device) + ":" +
             std::to_string(identity->inode);
    }
  }
  return path;
}

std::string firstOfKey(const std::string& folderKey, const std::vector<std::string>& names,
                       bool folderWanted) {
  std::string key = folderKey + (folderWanted ? "/d" : "/f");
  for (const std::string& name : names) {
    key += '/';  // no name holds "/"
    key += name;
  }
  return key;
}

}  // namespace

std::uintmax_t lookUpsOf(const std::vector<std::string>& names) {
  constexpr std::uintmax_t kMost = std::numeric_limits<std::uintmax_t>::max();
  std::uintmax_t sum = 0;
  for (const std::string& name : names) {
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t letters =
        letterPlaces(std::string_view(name).substr(slash == std::string::npos ? 0 : slash + 1))
            .size();
    const std::uintmax_t cases =
        letters > kMostLettersLookedUp ? kMost : std::uintmax_t{1} << letters;
    sum = cases > kMost - sum ? kMost : sum + cases;
  }
  return sum;
}

FolderView rememberingView(const FolderView& view, FolderMemory& memory) {
  FolderView remembering = view;
  remembering.held = [view, &memory](const std::string& folder) {
    const auto entry = memory.entries.find(folderKey(view, memory, folder));
    return entry == memory.entries.end() ? nullptr : &entry->second;
  };
  remembering.entries = [view, &memory](const std::string& folder) {
    auto [entry, isNew] = memory.entries.try_emplace(folderKey(view, memory, folder));
    if (isNew) {
      entry->second = view.entries(folder);
    }
    return entry->second;
  };
  if (view.size) {
    remembering.size = [view, &memory](const std::string& folder) {
      return rememberedSize(view, memory, folder);
    };
  }
  if (view.firstOf) {
    remembering.firstOf = [view, &memory](const std::string& folder,
                                          const std::vector<std::string>& names,
                                          bool folderWanted) {
      auto [entry, isNew] = memory.firsts.try_emplace(
          firstOfKey(folderKey(view, memory, folder), names, folderWanted));
      if (isNew) {
        entry->second = view.firstOf(folder, names, folderWanted);
      }
      return entry->second;
    };
  }
  return remembering;
}

FolderView hostFolderView() {
  return {.entries = folderEntries,
          .isFile = isFoundFile,
          .isFolder = isFolder,
          .size = folderSize,
          .firstOf = firstEntryOf};
}

std::string findFileInFolder(std::string_view folder, std::string_view word,
                             std::string_view extension, bool replace, const PathRules& rules,
                             const FolderView& view) {
  const std::string name =
      replace ? buildFileName(word, extension, true, rules) : std::string(word);
  std::string exact = std::string(folder) + name;
  if (!canNameFile(exact)) {
    return {};
  }
  if (view.isFile(exact)) {
    return exact;
  }
  // A view that holds what it has read (rememberingView) reads each folder once already.
  std::map<std::string, std::vector<std::string>> read;
  const FolderView once = view.held ? view : readingOnce(view, read);
  std::string found =
      rules.matchesCase ? matchComponents(once, std::string(folder), name, exact) : "";
  const std::optional<std::string> dosName = dosNameOf(word, extension, replace, rules);
  if (found.empty() && dosName && withSlashes(*dosName) != name) {
    found = findSpelling(once, std::string(folder), withSlashes(*dosName), rules);
  }
  return found;
}

std::string findFileInFolder(std::string_view folder, std::string_view word,
                             std::string_view extension, bool replace, const PathRules& rules) {
  return findFileInFolder(folder, word, extension, replace, rules, hostFolderView());
}

std::string findInputFile(const std::string& completedName, std::string_view extension,
                          const PathRules& rules) {
  return findInputFile(completedName, extension, rules, hostFolderView());
}

std::string findInputFile(const std::string& completedName, std::string_view extension,
                          const PathRules& rules, const FolderView& view) {
  std::string found = findFileInFolder("", completedName, extension, false, rules, view);
  return found.empty() ? completedName : found;
}

}  // namespace kuv
