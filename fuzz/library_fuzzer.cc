// Library sections: the lookup in a stream, and the whole support-file opening from KUV.GTH.
//
// Input: a set-up byte (bit 0 the DOS or the POSIX rules), the section name, a NUL, then the
// library.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "files/file_search.h"
#include "fuzz_support.h"
#include "host/file_identity.h"

namespace kuv::fuzz {
namespace {

constexpr std::size_t kCompared = 4095;  // what is compared of the line after the header

// The number of lines before the section's first line, or empty when there is none.
std::optional<std::size_t> expectedSection(std::string_view library, std::string_view name,
                                           const PathRules& rules) {
  ReferenceText reference(library, rules);
  std::string line;  // the search starts from an empty line
  std::size_t read = 0;
  while (!reference.atEnd() && !equalIgnoringCase(line, name)) {
    line = *reference.line(rules.lengths.heldName);
    ++read;
  }
  if (reference.atEnd()) {
    return std::nullopt;
  }
  return read;
}

// The line that follows `skipped` lines of the library.
std::optional<std::string> lineAfter(std::string_view library, std::size_t skipped,
                                     const PathRules& rules) {
  ReferenceText reference(library, rules);
  for (std::size_t i = 0; i < skipped; ++i) {
    reference.line(0);
  }
  return reference.line(kCompared);
}

void checkLookup(std::string_view name, std::string_view library, const PathRules& rules) {
  TextReader reader(memoryStream(library), rules, true);
  const bool found = findLibrarySection(reader, name, rules);
  const std::optional<std::size_t> expected = expectedSection(library, name, rules);
  if (found != expected.has_value()) {
    finding(found ? "a section was found that is not there" : "a section was missed");
  }
  if (!found && !reader.atEnd()) {
    finding("a failed lookup left the reader before the end");
  }
  if (found && reader.readLine(kCompared) != lineAfter(library, *expected, rules)) {
    finding("the section does not start after its header line");
  }
}

// True for a folder part made only of "./" and "/" pieces that does not start at the root.
bool isHere(std::string_view folder) {
  if (folder.starts_with('/')) {
    return false;
  }
  std::size_t start = 0;
  while (start < folder.size()) {
    const std::size_t slash = folder.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? folder.size() : slash;
    std::string_view piece = folder.substr(start, end - start);
    if (!piece.empty() && piece != ".") {
      return false;
    }
    start = end + 1;
  }
  return true;
}

// Where the file search finds the one file KUV.GTH under `name`: as written, else (POSIX)
// in any letter case or by the DOS name, when that leads to this folder; empty when not.
std::string expectedLibraryPath(const std::string& name, const PathRules& rules) {
  if (name == "KUV.GTH") {
    return name;
  }
  if (!rules.matchesCase || !canNameFile(name)) {
    return {};
  }
  std::vector<std::string> tries{name};
  if (std::optional<std::string> dosName = dosNameOf(name, "", false, rules)) {
    tries.push_back(withSlashes(*dosName));
  }
  for (const std::string& tried : tries) {
    const std::size_t slash = tried.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : tried.substr(0, slash + 1);
    if (isHere(folder) && equalIgnoringCase(tried.substr(folder.size()), "KUV.GTH")) {
      return folder + "KUV.GTH";
    }
  }
  return {};
}

// The section for `name`, or under POSIX for its DOS name.
std::optional<std::size_t> expectedAnySection(std::string_view library, const std::string& name,
                                              const PathRules& rules) {
  std::optional<std::size_t> skipped = expectedSection(library, name, rules);
  std::optional<std::string> dosName = dosNameOf(name, "", false, rules);
  if (!skipped && dosName) {
    skipped = expectedSection(library, *dosName, rules);
  }
  return skipped;
}

// openSupportFile in a folder holding only KUV.GTH: the section, the library itself
// under a name that finds it, or " error: Can't open ".
void checkOpening(std::string_view sectionName, std::string_view library, const PathRules& rules) {
  ScratchFolder folder;
  writeFile("KUV.GTH", library);
  const std::string given = withinFolder(sectionName);
  const std::string libraryPath = expectedLibraryPath(given, rules);
  std::string name;
  std::optional<std::string> first;
  bool opened = true;
  try {
    SupportFile file = openSupportFile(given, "", rules);
    name = file.name;
    first = file.reader.readLine(kCompared);
  } catch (const RunEnd& end) {
    if (end.code != ExitCode::kFile || end.message != errorLine("Can't open " + given)) {
      finding("not the can't-open end: " + end.message);
    }
    opened = false;
  }
  if (!opened) {
    if (!libraryPath.empty() || expectedAnySection(library, given, rules)) {
      finding("openSupportFile missed " + given);
    }
    return;
  }
  if (name != (libraryPath.empty() ? given : libraryPath)) {
    finding("openSupportFile renamed " + given + " as " + name);
  }
  std::optional<std::size_t> skipped = !libraryPath.empty()
                                           ? std::optional<std::size_t>(0)
                                           : expectedAnySection(library, given, rules);
  if (!skipped || first != lineAfter(library, *skipped, rules)) {
    finding("openSupportFile is not at the first line of " + given);
  }
}

void fuzzOneInput(std::string_view bytes) {
  std::vector<std::string_view> parts = splitParts(bytes, 2);
  if (parts.size() < 2 || parts[0].empty()) {
    return;
  }
  const PathRules& rules = (parts[0][0] & 1) != 0 ? kPosixRules : kDosRules;
  const std::string_view name = parts[0].substr(1);
  checkLookup(name, parts[1], rules);
  checkOpening(name, parts[1], rules);
}

}  // namespace
}  // namespace kuv::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kuv::fuzz::searchOnlyTheScratchFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kuv::fuzz::fuzzOneInput(kuv::fuzz::bytesOf(data, size));
  return 0;
}
