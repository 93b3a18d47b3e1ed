// The lookup of names written on DOS, on a folder tree held in memory: what a user relies on,
// whatever the tree and the name. The exact name wins without a folder read; a name found is
// a file there, spelled as the name or its DOS name in another case; the answer does not
// depend on the order a folder lists its entries in; no folder is read twice. Looked up
// through a remembering view, as a run's searches are, with its folders read or looked up
// case by case, the answer is the plain one, also for a second name after the first.
//
// Input: a set-up byte (bits 0-1 the DOS, POSIX or Windows rules, bit 2 the extension
// replaced, bit 3 the lookup inside the first folder of the tree, bit 4 folders large enough
// to be looked up in case by case, bit 5 later look-ups that make them read), the word, a NUL,
// the extension, a NUL, then the tree: one entry a line ("\n"), a first byte "d" for a folder
// (anything else a file) and the path, its components divided by "/".
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/dos_lookup.h"
#include "files/file_names.h"
#include "fuzz_support.h"
#include "host/file_identity.h"
#include "host/folder_entries.h"

namespace kuv::fuzz {
namespace {

constexpr std::size_t kLargestTree = 64;  // entries; more adds nothing but time

// The pieces of `text` between the `divider` bytes; one piece for a text without any.
std::vector<std::string> piecesOf(std::string_view text, char divider) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(divider, start);
    pieces.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) {
      return pieces;
    }
    start = end + 1;
  }
}

std::vector<std::string> componentsOf(std::string_view path) {
  return piecesOf(path, '/');
}

// A folder tree below the current folder, by paths of plain components joined with "/";
// "" is the current folder. Everything above it, and every absolute path, holds nothing.
class FakeTree {
 public:
  void add(std::string_view path, bool folder) {
    std::string walked;
    const std::vector<std::string> components = componentsOf(path);
    for (std::size_t i = 0; i < components.size(); ++i) {
      const std::string& component = components[i];
      if (component.empty() || component == "." || component == ".." ||
          component.find('\0') != std::string::npos) {
        return;
      }
      walked += (walked.empty() ? "" : "/") + component;
      const bool isLast = i + 1 == components.size();
      auto [entry, added] = isFolder_.try_emplace(walked, !isLast || folder);
      if (!added && !entry->second) {
        return;  // nothing below a file
      }
    }
  }

  // The entry that `path` leads to, as the host walks it: "" and "." stay, ".." goes up.
  std::optional<std::string> resolve(std::string_view path) const {
    if (path.starts_with("/") || path.find('\0') != std::string_view::npos) {
      return std::nullopt;
    }
    std::vector<std::string> walked;
    for (const std::string& component : componentsOf(path)) {
      if (!walked.empty() && !isFolder(join(walked))) {
        return std::nullopt;
      }
      if (component == "..") {
        if (walked.empty()) {
          return std::nullopt;
        }
        walked.pop_back();
      } else if (!component.empty() && component != ".") {
        walked.push_back(component);
        if (!isFolder_.contains(join(walked))) {
          return std::nullopt;
        }
      }
    }
    return join(walked);
  }

  bool isFile(const std::string& path) const {
    std::optional<std::string> entry = resolve(path);
    return entry && !path.ends_with("/") && !isFolder(*entry);
  }

  bool isFolderPath(const std::string& path) const {
    std::optional<std::string> entry = resolve(path);
    return entry && isFolder(*entry);
  }

  // The names in `folder`, sorted, or the other way round.
  std::vector<std::string> entries(const std::string& folder, bool reversed) const {
    std::vector<std::string> names;
    std::optional<std::string> base = resolve(folder);
    if (!base || !isFolder(*base)) {
      return names;
    }
    for (const auto& [path, folderKind] : isFolder_) {
      const std::size_t slash = path.rfind('/');
      const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
      if (parent == *base) {
        names.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
      }
    }
    if (reversed) {
      std::reverse(names.begin(), names.end());
    }
    return names;
  }

  // The fake's folders all on one device, each of its own inode: the entry's place in the tree.
  FolderSize size(const std::string& folder, std::uintmax_t bytes) const {
    const std::optional<std::string> entry = resolve(folder);
    if (!entry || !isFolder(*entry)) {
      return {};
    }
    const auto place = isFolder_.find(*entry);
    const auto inode =
        place == isFolder_.end()
            ? std::uintmax_t{0}
            : static_cast<std::uintmax_t>(std::distance(isFolder_.begin(), place)) + 1;
    return {.mayHoldEntries = true, .bytes = bytes, .identity = FolderIdentity{1, inode}};
  }

  std::optional<std::size_t> firstOf(const std::string& folder,
                                     const std::vector<std::string>& names,
                                     bool folderWanted) const {
    if (!isFolderPath(folder.empty() ? "." : folder)) {
      return std::nullopt;
    }
    for (std::size_t k = 0; k < names.size(); ++k) {
      const std::string path = folder + names[k];
      if (folderWanted ? isFolderPath(path) : isFile(path)) {
        return k;
      }
    }
    return std::nullopt;
  }

  std::string firstFolder() const {
    for (const auto& [path, folder] : isFolder_) {
      if (folder) {
        return path + "/";
      }
    }
    return "";
  }

 private:
  static std::string join(const std::vector<std::string>& components) {
    std::string path;
    for (const std::string& component : components) {
      path += (path.empty() ? "" : "/") + component;
    }
    return path;
  }
  bool isFolder(const std::string& entry) const {
    if (entry.empty()) {
      return true;
    }
    auto found = isFolder_.find(entry);
    return found != isFolder_.end() && found->second;
  }

  std::map<std::string, bool> isFolder_;  // every entry below the current folder
};

FakeTree treeOf(std::string_view text) {
  FakeTree tree;
  std::size_t count = 0;
  for (const std::string& line : piecesOf(text, '\n')) {
    if (!line.empty() && ++count <= kLargestTree) {
      tree.add(std::string_view(line).substr(1), line[0] == 'd');
    }
  }
  return tree;
}

struct Query {
  const PathRules* rules;
  std::string folder;
  std::string word;
  std::string extension;
  bool replace;
};

struct Answer {
  std::string found;
  std::map<std::string, int> reads;  // of each folder, by the name the lookup gave
};

// The tree as a lookup sees it, each folder read counted in `reads`.
FolderView viewOf(const FakeTree& tree, bool reversed, std::map<std::string, int>& reads) {
  return {.entries =
              [&tree, reversed, &reads](const std::string& folder) {
                ++reads[folder];
                return tree.entries(folder, reversed);
              },
          .isFile = [&tree](const std::string& path) { return tree.isFile(path); },
          .isFolder = [&tree](const std::string& path) { return tree.isFolderPath(path); }};
}

std::string findThrough(const Query& query, const FolderView& view) {
  return findFileInFolder(query.folder, query.word, query.extension, query.replace, *query.rules,
                          view);
}

Answer lookUp(const FakeTree& tree, const Query& query, bool reversed) {
  Answer answer;
  answer.found = findThrough(query, viewOf(tree, reversed, answer.reads));
  return answer;
}

// How a run's searches ask the tree: through a remembering view, its folders of `bytes` each
// looked up case by case where that is cheaper, `later` look-ups to come.
struct Remembered {
  std::uintmax_t bytes = 0;
  std::uintmax_t later = 0;
};

// The query and then `next` through one remembering view: each answer must be the plain one,
// and no folder read twice over both.
void checkRemembered(const FakeTree& tree, const Query& query, const Query& next,
                     const Remembered& how) {
  std::map<std::string, int> reads;
  FolderView counted = viewOf(tree, false, reads);
  counted.size = [&tree, &how](const std::string& folder) { return tree.size(folder, how.bytes); };
  counted.firstOf = [&tree](const std::string& folder, const std::vector<std::string>& names,
                            bool folderWanted) {
    return tree.firstOf(folder, names, folderWanted);
  };
  FolderMemory memory;
  FolderView remembering = rememberingView(counted, memory);
  remembering.laterLookUps = how.later;
  for (const Query* asked : {&query, &next}) {
    const std::string plain = lookUp(tree, *asked, false).found;
    const std::string found = findThrough(*asked, remembering);
    if (found != plain) {
      std::string what = "remembered, " + asked->word + " found " + found;
      what += " where alone it found " + plain;
      finding(what);
    }
    remembering.laterLookUps = 0;
  }
  for (const auto& [folder, count] : reads) {
    if (count > 1) {
      finding("the remembering view read the folder " + folder + " twice");
    }
  }
}

// `found`, below the query's folder, is `spelling` as written, or where the rules match case,
// component by component without regard to case.
bool isSpelledAs(const std::string& found, const Query& query, const std::string& spelling) {
  if (!found.starts_with(query.folder)) {
    return false;
  }
  const std::string rest = found.substr(query.folder.size());
  if (!query.rules->matchesCase) {
    return rest == spelling;
  }
  const std::vector<std::string> have = componentsOf(rest);
  const std::vector<std::string> want = componentsOf(spelling);
  return std::equal(
      have.begin(), have.end(), want.begin(), want.end(),
      [](const std::string& a, const std::string& b) { return equalIgnoringCase(a, b); });
}

void checkLookup(const FakeTree& tree, const Query& query) {
  const PathRules& rules = *query.rules;
  const std::string name =
      query.replace ? buildFileName(query.word, query.extension, true, rules) : query.word;
  std::vector<std::string> spellings{name};
  if (std::optional<std::string> dosName =
          dosNameOf(query.word, query.extension, query.replace, rules)) {
    spellings.push_back(withSlashes(*dosName));
  }
  const Answer answer = lookUp(tree, query, false);
  for (const auto& [folder, count] : answer.reads) {
    if (count > 1) {
      finding("the folder " + folder + " was read twice");
    }
  }
  const std::string exact = query.folder + name;
  if (canNameFile(exact) && tree.isFile(exact) &&
      (answer.found != exact || !answer.reads.empty())) {
    finding("the exact name " + exact + " lost to " + answer.found + " or cost a folder read");
  }
  if (!rules.matchesCase && !answer.reads.empty()) {
    finding("a folder was read under rules that match no case");
  }
  if (!answer.found.empty()) {
    if (!tree.isFile(answer.found)) {
      finding("found " + answer.found + ", which is no file");
    }
    if (std::none_of(spellings.begin(), spellings.end(), [&](const std::string& spelling) {
          return isSpelledAs(answer.found, query, spelling);
        })) {
      finding("found " + answer.found + ", which is not spelled as " + name + " nor its DOS name");
    }
  } else if (canNameFile(exact)) {
    for (const std::string& spelling : spellings) {
      if (tree.isFile(query.folder + spelling)) {
        finding("missed " + query.folder + spelling + ", there as written");
      }
    }
  }
  if (lookUp(tree, query, true).found != answer.found) {
    finding("the answer for " + name + " depends on the order of the folder's entries");
  }
}

void fuzzOneInput(std::string_view bytes) {
  std::vector<std::string_view> parts = splitParts(bytes, 3);
  if (parts.size() < 3 || parts[0].empty()) {
    return;
  }
  const std::uint8_t setUp = static_cast<std::uint8_t>(parts[0][0]);
  const PathRules* const choices[] = {&kDosRules, &kPosixRules, &kWindowsRules, &kPosixRules};
  const FakeTree tree = treeOf(parts[2]);
  const Query query{.rules = choices[setUp & 3],
                    .folder = (setUp & 8) != 0 ? tree.firstFolder() : "",
                    .word = std::string(parts[0].substr(1)),
                    .extension = std::string(parts[1]),
                    .replace = (setUp & 4) != 0};
  checkLookup(tree, query);
  Query next = query;
  for (char& c : next.word) {
    c = static_cast<char>(c ^ (((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ? 0x20 : 0));
  }
  checkRemembered(tree, query, next,
                  {.bytes = (setUp & 16) != 0 ? std::uintmax_t{1} << 20 : 0,
                   .later = (setUp & 32) != 0 ? std::uintmax_t{1} << 20 : 0});
}

}  // namespace
}  // namespace kuv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kuv::fuzz::fuzzOneInput(kuv::fuzz::bytesOf(data, size));
  return 0;
}
