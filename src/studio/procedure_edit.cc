// The procedure line and its place in the file, read by the same rules kuv reads it by.
#include "studio/procedure_edit.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <span>

#include "driver/procedure_file.h"
#include "files/file_names.h"
#include "files/path_rules.h"
#include "files/text_reader.h"
#include "host/memory_streams.h"
#include "studio/studio_refusal.h"

namespace kuv::studio {
namespace {

[[noreturn]] void refuse(const std::string& reason) {
  throw StudioRefusal{422, reason};
}

// One line of the file: where its bytes lie, and the line end after them.
struct FileLine {
  std::size_t start;
  std::size_t length;
  std::size_t endLength;  // 0 for a last line without a line end
};

// The lines as kuv's reader splits them: at CR (with an LF after it), or a lone LF; the text
// ends at the first Ctrl-Z.
std::vector<FileLine> linesOf(std::string_view text) {
  std::vector<FileLine> lines;
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r' || text[at] == '\n') {
      const bool pair = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
      lines.push_back({start, at - start, pair ? 2U : 1U});
      at += pair ? 1 : 0;
      start = at + 1;
    }
  }
  if (start < text.size()) {
    lines.push_back({start, text.size() - start, 0});
  }
  return lines;
}

std::string_view textPart(std::string_view bytes) {
  return bytes.substr(0, std::min(bytes.find(kEndOfFileMark), bytes.size()));
}

// The last line that defines `name`, as kuv matches it on the part of a line it reads.
std::optional<FileLine> lastDefiningLine(std::string_view text, std::string_view name) {
  std::optional<FileLine> found;
  for (const FileLine& line : linesOf(text)) {
    if (matchProcedureLine(
            name, text.substr(line.start, std::min(line.length, kProcedureFile.lineField))) != 0) {
      found = line;
    }
  }
  return found;
}

bool isPrintableAscii(char c) {
  return c > ' ' && c < '\x7F';
}

void checkName(std::string_view name) {
  if (name.empty()) {
    refuse("a procedure needs a name");
  }
  if (name.size() > kProcedureFile.nameLength) {
    refuse("a procedure name has at most " + std::to_string(kProcedureFile.nameLength) +
           " characters");
  }
  if (!std::all_of(name.begin(), name.end(), isPrintableAscii)) {
    refuse("a procedure name is made of ASCII letters, digits and signs, without blanks");
  }
}

bool callsItself(std::string_view word, std::string_view name) {
  return word.size() >= 2 && word[0] == '-' && (word[1] == 'p' || word[1] == 'P') &&
         equalIgnoringCase(word.substr(2, kHostRules.lengths.optionValue), name);
}

std::vector<std::string> wordsOfText(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(' ', at)) != std::string_view::npos) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

}  // namespace

std::string procedureLineOf(std::string_view name, const std::vector<std::string>& words,
                            std::string_view oldText) {
  checkName(name);
  // The text is read last word first: the words of the page reversed, the old text's own
  // words (already in the order a call stores them) in place of a call of the name.
  std::vector<std::string> text;
  std::vector<std::string> inlined;
  for (const std::string& word : words) {
    if (callsItself(word, name)) {
      inlined = wordsOfText(oldText);
      continue;
    }
    if (!std::all_of(word.begin(), word.end(), isPrintableAscii) && !word.empty()) {
      refuse("a procedure's words hold no blank or control character: " + word);
    }
    text.insert(text.begin(), word);
  }
  text.insert(text.end(), inlined.begin(), inlined.end());
  if (text.empty()) {
    refuse("these settings are kuv's defaults: a procedure needs at least one option");
  }
  std::string joined;
  for (const std::string& word : text) {
    if (callsItself(word, name)) {
      refuse("the procedure would call itself: " + word);
    }
    joined += (joined.empty() ? "" : " ") + word;
  }
  if (joined.size() > kProcedureFile.textLength) {
    refuse("kuv reads " + std::to_string(kProcedureFile.textLength) +
           " characters of a procedure; these words take " + std::to_string(joined.size()) + ": " +
           joined);
  }
  return std::string(name) + " " + joined;
}

std::string procedureTextIn(std::string_view bytes, std::string_view name) {
  if (bytes.empty()) {
    return {};
  }
  std::FILE* stream =
      readingStream(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (stream == nullptr) {
    throw std::bad_alloc();
  }
  TextReader reader(stream, kHostRules, true);
  for (const ProcedureDefinition& defined : readProcedureDefinitions(reader)) {
    if (equalIgnoringCase(defined.name, name)) {
      return defined.text;
    }
  }
  return {};
}

EditedFile withProcedureLine(std::string_view bytes, std::string_view name, std::string_view line) {
  const std::string_view text = textPart(bytes);
  EditedFile edited;
  if (const std::optional<FileLine> found = lastDefiningLine(text, name)) {
    edited.bytes.append(bytes.substr(0, found->start));
    edited.bytes.append(line);
    edited.bytes.append(bytes.substr(found->start + found->length));
    edited.replaced = true;
    return edited;
  }
  const std::vector<FileLine> lines = linesOf(text);
  std::string lineEnd = "\r\n";
  const auto ended = std::find_if(lines.begin(), lines.end(),
                                  [](const FileLine& each) { return each.endLength != 0; });
  if (ended != lines.end()) {
    lineEnd = std::string(text.substr(ended->start + ended->length, ended->endLength));
  }
  edited.bytes.append(text);
  if (!lines.empty() && lines.back().endLength == 0) {
    edited.bytes.append(lineEnd);
  }
  edited.bytes.append(line);
  edited.bytes.append(lineEnd);
  edited.bytes.append(bytes.substr(text.size()));
  return edited;
}

}  // namespace kuv::studio
