// Reading the 768 entries of a table file into three channel tables.
#include "files/table_files.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "console_text.h"
#include "files/file_search.h"
#include "run_end.h"

namespace kuv {
namespace {

// loadTransformTable opens the named file and passes its reader to parseTransformTable, which
// checks the keyword line and fills the three tables in order. A wrong keyword or a bad number
// goes to refuse, which ends the run instead of returning.
constexpr std::string_view kKeyword = "KUV_TABLE";

[[noreturn]] void refuse(const std::string& name) {
  endRun(ExitCode::kFile, errorLine("Invalid " + name));
}

void reportTable(std::string_view kind, const std::string& shown, std::FILE* console) {
  print(console, "using " + std::string(kind) + " transform table : " + shown + "\r\n");
}

}  // namespace

void parseTransformTable(TextReader& reader, const std::string& name, ChannelTable& first,
                         ChannelTable& second, ChannelTable& third) {
  if (!readKeywordLine(reader, kKeyword)) {
    refuse(name);
  }
  reader.startGroup();
  for (ChannelTable* table : std::array{&first, &second, &third}) {
    for (std::uint8_t& entry : *table) {
      // The 16-bit value may be negative; through unsigned, -1 becomes 0xFFFF and is stored as
      // 255, and 300 is stored as 44.
      entry = static_cast<std::uint8_t>(static_cast<std::uint16_t>(reader.readInteger()) & 0xFF);
    }
  }
  // One check after the loops is enough: once a token fails, the remaining readInteger calls
  // consume nothing and give 0.
  if (reader.failed()) {
    refuse(name);
  }
}

void loadTransformTable(const std::string& name, std::string_view kind, ChannelTable& first,
                        ChannelTable& second, ChannelTable& third, std::FILE* console,
                        const PathRules& rules) {
  FolderMemory memory;
  loadTransformTable(name, kind, first, second, third, console, rules,
                     rememberingView(hostFolderView(), memory));
}

void loadTransformTable(const std::string& name, std::string_view kind, ChannelTable& first,
                        ChannelTable& second, ChannelTable& third, std::FILE* console,
                        const PathRules& rules, const FolderView& view) {
  if (name.empty()) {
    return;
  }
  std::string shown;
  {
    SupportFile file = openSupportFile(name, kTableExtension, rules, view);
    parseTransformTable(file.reader, file.name, first, second, third);
    shown = std::move(file.name);
  }  // closed before the report
  reportTable(kind, shown, console);
}

void loadHeldTransformTable(TextReader& reader, const std::string& name, std::string_view kind,
                            ChannelTable& first, ChannelTable& second, ChannelTable& third,
                            std::FILE* console) {
  parseTransformTable(reader, name, first, second, third);
  reportTable(kind, name, console);
}

}  // namespace kuv
