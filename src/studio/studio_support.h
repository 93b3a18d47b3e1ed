// What the studio offers to choose from: the support files the search finds and the
// procedures of the KUV.PRC in use.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::studio {

// {"tables", "matrices", "operators"}: each [{"name", "shows"}], sorted by name. The files of
// the current folder and of the PATH and KUVPATH folders with the kind's extension (any case),
// and the sections of the first KUV.GTH found. "name" is what follows the option letter (the
// default extension left off), "shows" what the run's "using" line would show for it.
nlohmann::json listSupportFiles();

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

// [{"name", "words", "settings"}] for each procedure the file defines, in the order of their
// first line, each with the text kuv expands for it (readProcedureDefinitions);
// "settings" when the page's controls can show those words, else null. A name whose last
// defining line is empty is left out, as kuv calls it undefined.
nlohmann::json listProcedures(const std::string& path);

}  // namespace kuv::studio
