// Named option sets kept in the procedure file KUV.PRC.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "driver/run_settings.h"
#include "files/dialect.h"
#include "files/text_reader.h"

namespace kuv {

// 0 when `line` does not define `name`; else the 1-based position of its text.
std::size_t matchProcedureLine(std::string_view name, std::string_view line);

// The bell heading and every line of the file, CR LF after each.
std::string listProcedures(TextReader& reader);

// Inserts the words of procedure `name` at nextWord (so they are read in
// reverse order) after echoing "name: text". An empty or undefined name ends
// the run with the listing (exit 1); no KUV.PRC ends it with exit 2.
void expandProcedure(std::string_view name, ArgumentList& arguments, std::FILE* console,
                     Dialect dialect);

}  // namespace kuv
