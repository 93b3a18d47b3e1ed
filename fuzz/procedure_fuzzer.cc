// Procedures: line matching, the listing, the definitions read, and the expansion into the argument
// list from a fuzzed KUV.PRC in a scratch folder, all against the rules driver/procedure_file.h
// states.
//
// Input: a set-up byte (bit 0 the DOS or the POSIX rules, bit 1 no KUV.PRC at all), a byte placing
// nextWord, a byte giving the words already in the list, the procedure name, a NUL, then KUV.PRC.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "driver/procedure_file.h"
#include "files/file_names.h"
#include "files/file_search.h"
#include "fuzz_support.h"

namespace kuv::fuzz {
namespace {

// Lines are cut to this field before both the listing and the search, so the two see the same
// text.
constexpr std::size_t kLineField = 160;
constexpr std::size_t kTextLength = 40;

// The 1-based column where the text of a matching line starts, or 0 for no match. For the name
// "ab" and the line "  AB x", first is 2 and blank is 4, so the result is 6, the column of "x".
std::size_t expectedMatch(std::string_view name, std::string_view line) {
  std::size_t first = 0;
  while (first < line.size() && line[first] == ' ') {
    ++first;
  }
  const std::size_t blank = first + name.size();
  // The size tests come first so that line[blank] stays in range. A line that ends right after the
  // name does not match, and an empty name matches nothing, since line[first] is not a blank.
  if (first == line.size() || blank >= line.size() || line[blank] != ' ' ||
      !equalIgnoringCase(line.substr(first, name.size()), name)) {
    return 0;
  }
  return blank + 2;  // 1-based, just after the blank
}

std::vector<std::string> linesOf(std::string_view file, const PathRules& rules) {
  ReferenceText reference(file, rules);
  std::vector<std::string> lines;
  while (std::optional<std::string> line = reference.line(kLineField)) {
    lines.push_back(*line);
  }
  return lines;
}

std::string expectedListing(const std::vector<std::string>& lines) {
  std::string listing = "\aKUV.PRC procedures list:\r\n";
  for (const std::string& line : lines) {
    listing += line + "\r\n";
  }
  return listing;
}

// The list after inserting the text's words one by one at nextWord.
ArgumentList expectedInsertion(ArgumentList arguments, std::string_view text) {
  // nextWord stays put, so each word pushes the one before it back: "a b" leaves "b" at nextWord
  // and "a" after it.
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') {
      ++i;
    }
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') {
      ++i;
    }
    // Only trailing blanks were left, so there is no word to insert.
    if (i == start) {
      break;
    }
    const std::size_t at = arguments.nextWord;
    if (at >= 1 && at <= kArgumentSlots) {
      // Moving from the back keeps each word from being overwritten before it is copied. The word
      // in the last slot drops out.
      for (std::size_t slot = kArgumentSlots; slot > at; --slot) {
        arguments.words[slot - 1] = arguments.words[slot - 2];
      }
      arguments.words[at - 1] = std::string(text.substr(start, i - start));
    }
    // Counted even when nextWord lies past the last slot and nothing was stored, or when a word
    // dropped out.
    ++arguments.wordCount;
  }
  return arguments;
}

void checkLines(std::string_view name, const std::vector<std::string>& lines, std::string_view file,
                const PathRules& rules) {
  for (const std::string& line : lines) {
    if (matchProcedureLine(name, line) != expectedMatch(name, line)) {
      finding("matchProcedureLine disagrees on '" + line + "'");
    }
  }
  TextReader reader(memoryStream(file), rules, true);
  if (listProcedures(reader) != expectedListing(lines)) {
    finding("the listing differs");
  }
}

// Every first word of a line followed by a blank names one definition, whatever its case,
// with the text of the last line that defines it.
void checkDefinitions(const std::vector<std::string>& lines, std::string_view file,
                      const PathRules& rules) {
  TextReader reader(memoryStream(file), rules, true);
  const std::vector<ProcedureDefinition> defined = readProcedureDefinitions(reader);
  for (std::size_t at = 0; at < defined.size(); ++at) {
    std::optional<std::string> text;
    for (const std::string& line : lines) {
      if (std::size_t start = expectedMatch(defined[at].name, line); start != 0) {
        text = line.substr(start - 1, kTextLength);
      }
    }
    if (!text || *text != defined[at].text) {
      finding("the definition of '" + defined[at].name + "' differs");
    }
    for (std::size_t other = 0; other < at; ++other) {
      if (equalIgnoringCase(defined[other].name, defined[at].name)) {
        finding("'" + defined[at].name + "' is defined twice");
      }
    }
  }
  for (const std::string& line : lines) {
    const std::size_t first = line.find_first_not_of(' ');
    const std::size_t blank = first == std::string::npos ? first : line.find(' ', first);
    if (blank == std::string::npos) {
      continue;
    }
    const std::string name = line.substr(first, blank - first);
    if (std::none_of(defined.begin(), defined.end(), [&](const ProcedureDefinition& known) {
          return equalIgnoringCase(known.name, name);
        })) {
      finding("'" + name + "' is not among the definitions");
    }
  }
}

// What expandProcedure must do: the end it must report, or the echo and the new list.
struct Expansion {
  // When set, the echo is empty and the argument list is not compared.
  std::optional<RunEnd> end;
  std::string echo;
  ArgumentList arguments;
};

// The order of the cases matters: a missing file is reported even for an empty name, and an empty
// name gives the listing alone.
Expansion expectedExpansion(std::string_view name, const std::vector<std::string>& lines,
                            bool withFile, const ArgumentList& arguments) {
  if (!withFile) {
    return {RunEnd{ExitCode::kFile, errorLine("Can't open 'KUV.PRC'")}, "", arguments};
  }
  if (name.empty()) {
    return {RunEnd{ExitCode::kCommandLine, expectedListing(lines)}, "", arguments};
  }
  std::string text;
  for (const std::string& line : lines) {
    // No break here, so the last matching line wins. If it has nothing after its blank, start - 1
    // equals the line's size, the text becomes empty and the name counts as undefined.
    if (std::size_t start = expectedMatch(name, line); start != 0) {
      text = line.substr(start - 1, kTextLength);
    }
  }
  if (text.empty()) {
    const std::string undefined = " error: Undefined procedure: " + std::string(name) + "\r\n";
    return {RunEnd{ExitCode::kCommandLine, undefined + expectedListing(lines)}, "", arguments};
  }
  return {std::nullopt, std::string(name) + ": " + text + "\r\n",
          expectedInsertion(arguments, text)};
}

void checkExpansion(std::string_view name, const std::vector<std::string>& lines,
                    std::string_view file, bool withFile, const PathRules& rules,
                    ArgumentList arguments) {
  ScratchFolder folder;
  if (withFile) {
    writeFile("KUV.PRC", file);
  }
  // Worked out before the call, because expandProcedure changes this function's own copy of the
  // arguments.
  const Expansion expected = expectedExpansion(name, lines, withFile, arguments);
  char* text = nullptr;
  std::size_t length = 0;
  std::FILE* console = open_memstream(&text, &length);
  std::optional<RunEnd> end;
  try {
    expandProcedure(name, arguments, console, rules);
  } catch (const RunEnd& caught) {
    end = caught;
  }
  // The buffer and its length are only settled once the stream is closed, so this comes before the
  // echo is read, on both the normal and the RunEnd path. The buffer is then ours to free.
  std::fclose(console);
  const std::string echo(text, length);
  std::free(text);
  if (end.has_value() != expected.end.has_value() ||
      (end && (end->code != expected.end->code || end->message != expected.end->message ||
               end->help != HelpScreen::kNone))) {
    finding("expandProcedure ended differently: " + (end ? end->message : "(returned)"));
  }
  if (echo != expected.echo) {
    finding("the echo line differs: " + echo);
  }
  if (!end && (arguments.words != expected.arguments.words ||
               arguments.wordCount != expected.arguments.wordCount ||
               arguments.nextWord != expected.arguments.nextWord)) {
    finding("the argument list differs after the expansion");
  }
}

void fuzzOneInput(std::string_view bytes) {
  const std::vector<std::string_view> parts = splitParts(bytes, 2);
  if (parts.size() < 2 || parts[0].size() < 3) {
    return;
  }
  const PathRules& rules = (parts[0][0] & 1) != 0 ? kPosixRules : kDosRules;
  const bool withFile = (parts[0][0] & 2) == 0;
  ArgumentList arguments;
  arguments.nextWord = static_cast<std::uint8_t>(parts[0][1]) % (kArgumentSlots + 1) + 1;
  arguments.wordCount =
      std::max(arguments.nextWord - 1, std::size_t{static_cast<std::uint8_t>(parts[0][2])} % 41);
  for (std::size_t slot = 0; slot < arguments.wordCount && slot < kArgumentSlots; ++slot) {
    arguments.words[slot] = "w" + std::to_string(slot + 1);
  }
  const std::string_view name = parts[0].substr(3);
  const std::vector<std::string> lines = linesOf(parts[1], rules);
  checkLines(name, lines, parts[1], rules);
  checkDefinitions(lines, parts[1], rules);
  checkExpansion(name, lines, parts[1], withFile, rules, arguments);
}

}  // namespace
}  // namespace kuv::fuzz

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kuv::fuzz::searchOnlyTheScratchFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kuv::fuzz::fuzzOneInput(kuv::fuzz::bytesOf(data, size));
  return 0;
}
