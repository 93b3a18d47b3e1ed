// Listing support files along the search, library sections, and procedures.
#include "studio/studio_support.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/procedure_file.h"
#include "driver/run_driver.h"
#include "files/file_names.h"
#include "files/file_search.h"
#include "files/matrix_files.h"
#include "files/path_rules.h"
#include "files/table_files.h"
#include "files/text_reader.h"
#include "host/file_identity.h"
#include "host/folder_entries.h"
#include "host/memory_streams.h"
#include "run_end.h"
#include "studio/studio_settings.h"

namespace kuv::studio {
namespace {

struct SupportKind {
  std::vector<SupportEntry> SupportLists::*list;
  std::string_view extension;
  std::string_view keyword;
};
constexpr std::array<SupportKind, 3> kKinds = {
    {{&SupportLists::tables, kTableExtension, "KUV_TABLE"},
     {&SupportLists::matrices, kMatrixExtension, "KUV_MATRIX"},
     {&SupportLists::operators, kOperatorExtension, "KUV_OPERATOR"}}};

// The folders of the search, in its order: the current one ("") first, then PATH, then KUVPATH.
std::vector<std::string> searchFolders() {
  std::vector<std::string> folders =
      candidatePaths("", environmentValue("PATH", kHostRules), kHostRules);
  for (const std::string& folder :
       candidatePaths("", environmentValue("KUVPATH", kHostRules), kHostRules)) {
    // A folder named in both variables keeps its first place, so the search order holds.
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  return folders;
}

// What follows the option letter for a file or section called `entry`.
std::string optionNameOf(const std::string& entry, std::string_view extension) {
  // The ending matches in any case. An unchanged result tells the caller that the ending did not
  // match: WARM.TBL is shortened for tables but comes back whole for matrices.
  const FileNameParts parts = splitFileName(entry, kHostRules);
  if (equalIgnoringCase(parts.extension, extension)) {
    return entry.substr(0, entry.size() - parts.extension.size());
  }
  return entry;
}

// The header lines of the library's sections of each kind: a line followed by its keyword.
std::array<std::vector<std::string>, 3> librarySections() {
  std::array<std::vector<std::string>, 3> sections;
  const std::string library = libraryFilePath();
  if (library.empty()) {
    return sections;
  }
  TextReader reader = TextReader::open(library, kHostRules);
  std::string previous;
  while (std::optional<std::string> line = reader.readLine(kHostRules.lengths.heldName)) {
    for (std::size_t kind = 0; kind < kKinds.size(); ++kind) {
      if (*line == kKinds[kind].keyword && !previous.empty()) {
        sections[kind].push_back(previous);
      }
    }
    previous = std::move(*line);
  }
  return sections;
}

SupportEntry entryOf(const std::string& name, std::string_view extension) {
  std::string shows = foundSupportFile(name, extension);
  if (shows.empty()) {
    // A library section shows the name as given.
    shows = buildFileName(name, extension, false, kHostRules);
  }
  return {name, shows};
}

}  // namespace

SupportLists listSupportFiles() {
  std::array<std::set<std::string>, 3> names;
  for (const std::string& folder : searchFolders()) {
    for (const std::string& entry : folderEntries(folder.empty() ? "." : folder)) {
      for (std::size_t kind = 0; kind < kKinds.size(); ++kind) {
        const std::string name = optionNameOf(entry, kKinds[kind].extension);
        // A FIFO or a device would hold up or never end the render that reads it.
        if (name != entry && isRegularFile(folder + entry)) {
          names[kind].insert(name);
        }
      }
    }
  }
  const std::array<std::vector<std::string>, 3> sections = librarySections();
  SupportLists listing;
  for (std::size_t kind = 0; kind < kKinds.size(); ++kind) {
    for (const std::string& section : sections[kind]) {
      names[kind].insert(optionNameOf(section, kKinds[kind].extension));
    }
    for (const std::string& name : names[kind]) {
      (listing.*kKinds[kind].list).push_back(entryOf(name, kKinds[kind].extension));
    }
  }
  return listing;
}

std::string foundSupportFile(const std::string& name, std::string_view extension) {
  return findSupportFile(buildFileName(name, extension, false, kHostRules), extension, kHostRules);
}

std::vector<std::string> filesTheRunReads(const std::vector<std::string>& words) {
  std::vector<std::string> files;
  try {
    CapturedOutput console;
    const RunSettings run = readRunWords(words, console.file());
    for (const auto& [name, extension] : {std::pair{&run.rgbTableFile, kTableExtension},
                                          {&run.hsvTableFile, kTableExtension},
                                          {&run.rgbMatrixFile, kMatrixExtension},
                                          {&run.hsvMatrixFile, kMatrixExtension},
                                          {&run.operatorFile, kOperatorExtension}}) {
      if (!name->empty()) {
        files.push_back(foundSupportFile(*name, extension));
      }
    }
  } catch (const RunEnd&) {
    // Words kuv refuses: the run ends before it writes.
  }
  for (const std::string& file : {procedureFilePath(), libraryFilePath()}) {
    files.push_back(file);
  }
  std::erase(files, std::string{});
  return files;
}

std::string libraryFilePath() {
  return findSupportFile(kLibraryFileName, "", kHostRules);
}

std::string procedureFilePath() {
  return findProcedureFile(kHostRules);
}

std::vector<ListedProcedure> listProcedures(const std::string& path) {
  TextReader reader = TextReader::open(path, kHostRules);
  if (!reader.isOpen()) {
    return {};
  }
  const std::vector<ProcedureDefinition> defined = readProcedureDefinitions(reader);
  std::vector<ListedProcedure> procedures;
  for (const ProcedureDefinition& procedure : defined) {
    if (procedure.text.empty()) {
      continue;
    }
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = procedure.text.find_first_not_of(' ', at)) != std::string::npos) {
      const std::size_t end = std::min(procedure.text.find(' ', at), procedure.text.size());
      words.push_back(procedure.text.substr(at, end - at));
      at = end;
    }
    procedures.push_back({procedure.name, procedure.text, settingsOfWords(words)});
  }
  return procedures;
}

}  // namespace kuv::studio
