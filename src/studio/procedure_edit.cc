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

// The definition of `name` in the procedure file `bytes`, read as kuv reads it.
std::optional<ProcedureDefinition> definitionIn(std::string_view bytes, std::string_view name) {
  if (bytes.empty()) {
    return std::nullopt;
  }
  std::FILE* stream =
      readingStream(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (stream == nullptr) {
    throw std::bad_alloc();
  }
  TextReader reader(stream, kHostRules, true);
  for (ProcedureDefinition& defined : readProcedureDefinitions(reader)) {
    if (equalIgnoringCase(defined.name, name)) {
      return std::move(defined);
    }
  }
  return std::nullopt;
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
  const std::optional<ProcedureDefinition> defined = definitionIn(bytes, name);
  return defined ? defined->text : std::string();
}

EditedFile withProcedureLine(std::string_view bytes, std::string_view name, std::string_view line) {
  const std::vector<TextLine> lines = textLines(bytes, kHostRules);
  EditedFile edited;
  if (const std::optional<ProcedureDefinition> defined = definitionIn(bytes, name)) {
    const TextLine& old = lines.at(defined->line);
    edited.bytes.append(bytes.substr(0, old.start));
    edited.bytes.append(line);
    edited.bytes.append(bytes.substr(old.start + old.length));
    edited.replaced = true;
    return edited;
  }
  std::string lineEnd = "\r\n";
  const auto ended = std::find_if(lines.begin(), lines.end(),
                                  [](const TextLine& each) { return each.endLength != 0; });
  if (ended != lines.end()) {
    lineEnd = std::string(bytes.substr(ended->start + ended->length, ended->endLength));
  }
  const std::size_t textEnd =
      lines.empty() ? 0 : lines.back().start + lines.back().length + lines.back().endLength;
  edited.bytes.append(bytes.substr(0, textEnd));
  if (!lines.empty() && lines.back().endLength == 0) {
    edited.bytes.append(lineEnd);
  }
  edited.bytes.append(line);
  edited.bytes.append(lineEnd);
  edited.bytes.append(bytes.substr(textEnd));
  return edited;
}

}  // namespace kuv::studio
