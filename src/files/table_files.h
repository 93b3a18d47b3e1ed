// Table files: "KUV_TABLE" and 768 numbers mapping three channels.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "colour/channel_tables.h"
#include "files/dialect.h"

namespace kuv {

// Fills three tables (first, second, third) from the file `name` found by
// openSupportFile, storing each number's low 8 bits, then writes
// "using " + kind + " transform table : " + name to `console`. An empty name
// does nothing. Errors end the run (exit 2).
void loadTransformTable(std::string& name, std::string_view kind, ChannelTable& first,
                        ChannelTable& second, ChannelTable& third, std::FILE* console,
                        Dialect dialect);

}  // namespace kuv
