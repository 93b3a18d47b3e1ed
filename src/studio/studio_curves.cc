// Drawn tables in the settings, their texts held in place of files, and their save.
#include "studio/studio_curves.h"

#include <algorithm>
#include <utility>

#include "files/file_names.h"
#include "files/header_files.h"
#include "files/path_rules.h"
#include "files/table_files.h"
#include "host/memory_streams.h"
#include "run_end.h"
#include "studio/studio_refusal.h"
#include "studio/studio_support.h"

namespace kuv::studio {
namespace {

std::string& tableField(StudioSettings& settings, char option) {
  return option == 't' ? settings.rgbTable : settings.hsvTable;
}

std::string tableFileName(const std::string& name) {
  return buildFileName(name, kTableExtension, false, kHostRules);
}

// The levels kuv reads for the table named `file`; none when it can't read them.
std::optional<TableLevels> levelsKuvReads(const std::string& file) {
  try {
    CapturedOutput console;
    TableLevels levels{};
    loadTransformTable(file, "RGB", levels[0], levels[1], levels[2], console.file(), kHostRules);
    return levels;
  } catch (const RunEnd&) {
    return std::nullopt;
  }
}

// The files kuv reads for the picture beside the drawn table: the picture, its headers and
// every file the settings' run reads, the drawn option's own file left out (the drawn table
// takes its place).
std::vector<std::string> filesReadBeside(const Studio& studio, const CurveSaveRequest& request) {
  StudioSettings settings = request.settings;
  tableField(settings, request.table.option).clear();
  std::vector<std::string> words = wordTexts(wordsOf(settings));
  std::vector<std::string> files;
  if (studio.picture) {
    const StudioPicture& picture = *studio.picture;
    words.insert(words.end(), {picture.word, studio.output});
    const ImageHeaders headers = findImageHeaders(picture.name, kHostRules);
    files = {picture.name, headers.fal, headers.ipr};
  } else {
    words.insert(words.end(), {"in", studio.output});
  }
  for (const std::string& file : filesTheRunReads(words)) {
    files.push_back(file);
  }
  std::erase(files, std::string{});
  return files;
}

}  // namespace

StudioSettings withDrawnNames(StudioSettings settings, const std::vector<DrawnTable>& drawn) {
  for (const DrawnTable& table : drawn) {
    tableField(settings, table.option) = table.name;
  }
  return settings;
}

HeldTableTexts heldTextsOf(const std::vector<DrawnTable>& drawn) {
  HeldTableTexts texts;
  for (const DrawnTable& table : drawn) {
    (table.option == 't' ? texts.rgb : texts.hsv) = tableFileText(levelsOf(table.curves));
  }
  return texts;
}

std::vector<DrawnState> drawnStatesOf(const std::vector<DrawnTable>& drawn) {
  std::vector<DrawnState> states;
  for (const DrawnTable& table : drawn) {
    const std::string file = tableFileName(table.name);
    const TableLevels levels = levelsOf(table.curves);
    const std::optional<TableLevels> read = levelsKuvReads(file);
    states.push_back({table.option, file, read && *read == levels, levels});
  }
  return states;
}

CurveSaved saveCurve(Studio& studio, const CurveSaveRequest& request) {
  const std::string text = tableFileText(levelsOf(request.table.curves));
  const TableTarget target =
      tableTarget(request.table.name, text, filesReadBeside(studio, request));
  const auto& agreed = request.replace;
  if (target.replacement && std::find(agreed.begin(), agreed.end(), target.file) == agreed.end()) {
    return {{*target.replacement}, "", false};
  }
  editUnderLock(target.file, "", [&](const std::string&) { return std::string(text); });
  // The table is one of the support files the page offers from now on.
  studio.support = listSupportFiles();
  return {{}, target.file, target.replacement.has_value()};
}

}  // namespace kuv::studio
