// What the studio offers to choose from: the support files the search finds and the
// procedures of the KUV.PRC in use.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "studio/studio_settings.h"

namespace kuv::studio {

// A support file to choose: `name` is what follows the option letter (the default extension
// left off), `shows` what the run's "using" line would show for it.
struct SupportEntry {
  std::string name;
  std::string shows;
};

// Each kind sorted by name.
struct SupportLists {
  std::vector<SupportEntry> tables;
  std::vector<SupportEntry> matrices;
  std::vector<SupportEntry> operators;
};

// The files of the current folder and of the PATH and KUVPATH folders with the kind's
// extension (any case), and the sections of the first KUV.GTH found.
SupportLists listSupportFiles();

// The file the search finds for a support file named `name` (the option's value) of the kind
// with `extension`; "" when it finds none (a library section, or a file that is missing).
std::string foundSupportFile(const std::string& name, std::string_view extension);

// The files a run of `words` reads beside its input: each support file its options name
// (through its procedures too) as the search finds it, the KUV.PRC and the KUV.GTH in use.
// None of the support files when kuv refuses the words: that run ends before it writes.
std::vector<std::string> filesTheRunReads(const std::vector<std::string>& words);

// The procedure file a run would use; "" when the search finds none.
std::string procedureFilePath();

// The library (KUV.GTH) a run would use; "" when the search finds none.
std::string libraryFilePath();

struct ListedProcedure {
  std::string name;
  std::string words;                       // the text kuv expands for it
  std::optional<StudioSettings> settings;  // when the page's controls can show those words
};

// Each procedure the file defines, in the order of their first line (readProcedureDefinitions).
// A name whose last defining line is empty is left out, as kuv calls it undefined.
std::vector<ListedProcedure> listProcedures(const std::string& path);

}  // namespace kuv::studio
