// Named option sets kept in the procedure file KUV.PRC.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run_settings.h"
#include "files/path_rules.h"
#include "files/text_reader.h"

namespace kuv {

// The procedure file: its name, looked for by the support-file search, and how much of it kuv
// reads. Whoever writes or lists the file holds to these.
struct ProcedureFileRules {
  const char* fileName;
  std::size_t lineField;   // bytes of a line read; the rest of the line is cut
  std::size_t textLength;  // bytes of a procedure's text read
  std::size_t nameLength;  // the longest name a -p word holds under the DOS rules
};
inline constexpr ProcedureFileRules kProcedureFile{
    .fileName = "KUV.PRC",
    .lineField = 160,
    .textLength = 40,
    .nameLength = kDosLengths.optionValue,
};

// The procedure file a run would use; "" when the support-file search finds none.
std::string findProcedureFile(const PathRules& rules);

// A name the file defines and the text kuv expands for it: that of its last defining line,
// cut at textLength bytes (empty: kuv calls the name undefined).
struct ProcedureDefinition {
  std::string name;
  std::string text;
  std::size_t line;  // that last defining line, counted from 0 as the reader reads lines
};

// Every name the file defines (the first word of a line), in the order of their first
// definitions; names that differ only in ASCII case are one. Reads `reader` from where it
// stands to its end, counting lines from there.
std::vector<ProcedureDefinition> readProcedureDefinitions(TextReader& reader);

// 0 when `line` does not define `name`; else the 1-based position of its text.
// A line defines a name when, after leading blanks, it holds the name (ASCII
// case ignored) and then one blank; the text may be empty.
std::size_t matchProcedureLine(std::string_view name, std::string_view line);

// The bell heading and every line of the file (at most 160 bytes each), CR LF
// after each. Reads `reader` from where it stands, so pass a fresh one.
std::string listProcedures(TextReader& reader);

// Inserts the words of procedure `name` at nextWord (so they are read in
// reverse order) after echoing "name: text". The last defining line counts and
// its text is cut at 40 bytes. Words that would go past slot 40 are dropped
// but still counted in wordCount. An empty name ends the run with the listing
// (exit 1), an undefined one or an empty text with " error: Undefined
// procedure: " and the listing (exit 1); no KUV.PRC found by the support-file
// search, or none that opens, ends it with " error: Can't open 'KUV.PRC'" (exit 2).
void expandProcedure(std::string_view name, ArgumentList& arguments, std::FILE* console,
                     const PathRules& rules);

}  // namespace kuv
