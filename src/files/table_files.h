// Table files: "KUV_TABLE" and 768 numbers mapping three channels.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "colour/channel_tables.h"
#include "files/dos_lookup.h"
#include "files/path_rules.h"
#include "files/text_reader.h"

namespace kuv {

// The extension a table file's name gets when it has none.
inline constexpr std::string_view kTableExtension = ".tbl";

// Fills three tables (first, second, third) from the file `name` opened by
// openSupportFile, storing each number's low 8 bits, then writes
// "using " + kind + " transform table : " + the name it shows to `console`.
// An empty name does nothing. Errors end the run (exit 2). The file is found through `view`
// where one is given.
void loadTransformTable(const std::string& name, std::string_view kind, ChannelTable& first,
                        ChannelTable& second, ChannelTable& third, std::FILE* console,
                        const PathRules& rules);
void loadTransformTable(const std::string& name, std::string_view kind, ChannelTable& first,
                        ChannelTable& second, ChannelTable& third, std::FILE* console,
                        const PathRules& rules, const FolderView& view);

// loadTransformTable for a table file read from `reader` rather than found by its name (a table
// that a caller holds and has not written): read by the same rules, and reported as the file
// `name` (already completed with its extension).
void loadHeldTransformTable(TextReader& reader, const std::string& name, std::string_view kind,
                            ChannelTable& first, ChannelTable& second, ChannelTable& third,
                            std::FILE* console);

// The reading core of loadTransformTable: the keyword line exactly "KUV_TABLE",
// then 256 entries for each table in turn; numbers missing at the end of the
// text are 0. A wrong keyword line or a token that is not an integer ends the
// run with " error: Invalid " + name, exit 2 (the tables may be part filled).
void parseTransformTable(TextReader& reader, const std::string& name, ChannelTable& first,
                         ChannelTable& second, ChannelTable& third);

}  // namespace kuv
