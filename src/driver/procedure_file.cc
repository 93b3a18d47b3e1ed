// Looking up, listing and expanding the procedures of KUV.PRC.
#include "driver/procedure_file.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "console_text.h"
#include "files/file_names.h"
#include "files/file_search.h"
#include "run_end.h"

namespace kuv {
namespace {

// An empty path means that the search found nothing. It becomes a reader that is not open, so a
// missing file and one that cannot be opened share the check and message below.
TextReader openProcedureFile(const std::string& path, const PathRules& rules) {
  TextReader reader =
      path.empty() ? TextReader(nullptr, rules, false) : TextReader::open(path, rules);
  if (!reader.isOpen()) {
    endRun(ExitCode::kFile, errorLine("Can't open 'KUV.PRC'"));
  }
  return reader;
}

// The text of the last line defining `name`; empty when none does.
std::string procedureText(TextReader& reader, std::string_view name) {
  std::string text;
  while (std::optional<std::string> line = reader.readLine(kProcedureFile.lineField)) {
    if (std::size_t start = matchProcedureLine(name, *line); start != 0) {
      text = line->substr(start - 1, kProcedureFile.textLength);
    }
  }
  return text;
}

// Shifts slots nextWord..39 up one (slot 40 is lost) and stores `word` at nextWord.
void insertWord(std::string word, ArgumentList& arguments) {
  if (arguments.nextWord >= 1 && arguments.nextWord <= kArgumentSlots) {
    auto slot = arguments.words.begin() + static_cast<std::ptrdiff_t>(arguments.nextWord - 1);
    // Moves from the back because the two ranges overlap. At slot 40 the range is empty and the
    // old word is just overwritten.
    std::move_backward(slot, arguments.words.end() - 1, arguments.words.end());
    *slot = std::move(word);
  }
  // Counted even if nothing was stored, so a caller can see that the list outgrew its slots.
  ++arguments.wordCount;
}

// Only the blank separates: a tab is part of a word.
void insertWords(std::string_view text, ArgumentList& arguments) {
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t start = text.find_first_not_of(' ', position);
    if (start == std::string_view::npos) {
      return;
    }
    std::size_t end = std::min(text.find(' ', start), text.size());
    // nextWord does not move, so each word lands in front of the one inserted before it.
    insertWord(std::string(text.substr(start, end - start)), arguments);
    position = end;
  }
}

}  // namespace

std::size_t matchProcedureLine(std::string_view name, std::string_view line) {
  std::size_t first = line.find_first_not_of(' ');
  // Requires a character after the name, which keeps the index in the next test inside the line.
  if (first == std::string_view::npos || line.size() - first <= name.size()) {
    return 0;
  }
  if (!equalIgnoringCase(line.substr(first, name.size()), name) ||
      line[first + name.size()] != ' ') {
    return 0;
  }
  // For "   Pastel -a" this is 3 + 6 + 2 = 11: past the blanks, the name and one separator,
  // counted from 1. Further blanks belong to the text.
  return first + name.size() + 2;
}

std::string findProcedureFile(const PathRules& rules) {
  return findSupportFile(kProcedureFile.fileName, "", rules);
}

std::vector<ProcedureDefinition> readProcedureDefinitions(TextReader& reader) {
  std::vector<ProcedureDefinition> defined;
  for (std::size_t index = 0;
       std::optional<std::string> line = reader.readLine(kProcedureFile.lineField); ++index) {
    const std::size_t first = line->find_first_not_of(' ');
    const std::size_t blank = first == std::string::npos ? first : line->find(' ', first);
    if (blank == std::string::npos) {
      continue;
    }
    std::string name = line->substr(first, blank - first);
    std::string text = line->substr(matchProcedureLine(name, *line) - 1, kProcedureFile.textLength);
    auto same = std::find_if(defined.begin(), defined.end(), [&](const ProcedureDefinition& known) {
      return equalIgnoringCase(known.name, name);
    });
    if (same == defined.end()) {
      defined.push_back({std::move(name), std::move(text), index});
    } else {
      same->text = std::move(text);
      same->line = index;
    }
  }
  return defined;
}

std::string listProcedures(TextReader& reader) {
  std::string listing = "\aKUV.PRC procedures list:\r\n";
  while (std::optional<std::string> line = reader.readLine(kProcedureFile.lineField)) {
    listing += *line;
    listing += "\r\n";
  }
  return listing;
}

void expandProcedure(std::string_view name, ArgumentList& arguments, std::FILE* console,
                     const PathRules& rules) {
  const std::string path = findProcedureFile(rules);
  TextReader reader = openProcedureFile(path, rules);
  if (name.empty()) {
    endRun(ExitCode::kCommandLine, listProcedures(reader));
  }
  const std::string text = procedureText(reader, name);
  if (text.empty()) {
    TextReader again = TextReader::open(path, rules);
    std::string message =
        std::string(kErrorMark) + "Undefined procedure: " + std::string(name) + "\r\n";
    endRun(ExitCode::kCommandLine, message + listProcedures(again));
  }
  const std::string echo = std::string(name) + ": " + text + "\r\n";
  print(console, echo);
  insertWords(text, arguments);
}

}  // namespace kuv
