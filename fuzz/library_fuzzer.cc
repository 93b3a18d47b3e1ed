// Library sections: the lookup in a stream, and the whole support-file opening from KUV.GTH.
//
// Input: a set-up byte (bit 0 the dialect), the section name, a NUL, then the library.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/file_search.h"
#include "fuzz_support.h"

namespace kuv::fuzz {
namespace {

constexpr std::size_t kCompared = 4095;  // what is compared of the line after the header

// The number of lines before the section's first line, or empty when there is none.
std::optional<std::size_t> expectedSection(std::string_view library, std::string_view name,
                                           Dialect dialect) {
  ReferenceText reference(library, dialect);
  std::string line;  // the search starts from an empty line
  std::size_t read = 0;
  while (!reference.atEnd() && !equalIgnoringCase(line, name)) {
    line = *reference.line(limitsOf(dialect).heldName);
    ++read;
  }
  if (reference.atEnd()) {
    return std::nullopt;
  }
  return read;
}

// The line that follows `skipped` lines of the library.
std::optional<std::string> lineAfter(std::string_view library, std::size_t skipped,
                                     Dialect dialect) {
  ReferenceText reference(library, dialect);
  for (std::size_t i = 0; i < skipped; ++i) {
    reference.line(0);
  }
  return reference.line(kCompared);
}

void checkLookup(std::string_view name, std::string_view library, Dialect dialect) {
  TextReader reader(memoryStream(library), dialect, true);
  const bool found = findLibrarySection(reader, name, dialect);
  const std::optional<std::size_t> expected = expectedSection(library, name, dialect);
  if (found != expected.has_value()) {
    finding(found ? "a section was found that is not there" : "a section was missed");
  }
  if (!found && !reader.atEnd()) {
    finding("a failed lookup left the reader before the end");
  }
  if (found && reader.readLine(kCompared) != lineAfter(library, *expected, dialect)) {
    finding("the section does not start after its header line");
  }
}

// openSupportFile in a folder holding only KUV.GTH: the section, the library itself
// under its own name, or " error: Can't open ".
void checkOpening(std::string_view sectionName, std::string_view library, Dialect dialect) {
  ScratchFolder folder;
  writeFile("KUV.GTH", library);
  const std::string given = withinFolder(sectionName);
  std::string name;
  std::optional<std::string> first;
  bool opened = true;
  try {
    SupportFile file = openSupportFile(given, dialect);
    name = file.name;
    first = file.reader.readLine(kCompared);
  } catch (const RunEnd& end) {
    if (end.code != ExitCode::kFile || end.message != errorLine("Can't open " + given)) {
      finding("not the can't-open end: " + end.message);
    }
    opened = false;
  }
  if (!opened) {
    if (given == "KUV.GTH" || expectedSection(library, given, dialect)) {
      finding("openSupportFile missed " + given);
    }
    return;
  }
  if (name != given) {
    finding("openSupportFile renamed " + given + " as " + name);
  }
  std::optional<std::size_t> skipped =
      given == "KUV.GTH" ? std::optional<std::size_t>(0) : expectedSection(library, given, dialect);
  if (!skipped || first != lineAfter(library, *skipped, dialect)) {
    finding("openSupportFile is not at the first line of " + given);
  }
}

void fuzzOneInput(std::string_view bytes) {
  std::vector<std::string_view> parts = splitParts(bytes, 2);
  if (parts.size() < 2 || parts[0].empty()) {
    return;
  }
  const Dialect dialect = (parts[0][0] & 1) != 0 ? Dialect::kPosix : Dialect::kDos;
  const std::string_view name = parts[0].substr(1);
  checkLookup(name, parts[1], dialect);
  checkOpening(name, parts[1], dialect);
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
