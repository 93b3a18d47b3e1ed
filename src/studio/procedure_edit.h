// Saving settings as a procedure of KUV.PRC: the line kuv will read back as those settings,
// and the file with that line in place and every other byte kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kuv::studio {

// The line "NAME text" that defines procedure `name` so that -pNAME reads `words` in their
// order: kuv reads a procedure's words last first, so the text holds them reversed. A call of
// `name` itself among the words is replaced by `oldText`, that procedure's text until now.
// Throws StudioRefusal 422 with the reason when kuv could not call it: an empty name, one
// longer than 38 characters (all a -p word holds under the DOS rules) or holding other than
// printable ASCII, no words, a word holding a blank or a control character, a text longer
// than the 40 characters kuv reads, or a procedure that would call itself.
std::string procedureLineOf(std::string_view name, const std::vector<std::string>& words,
                            std::string_view oldText);

// The text of the procedure `name` as kuv reads it from the procedure file `bytes`: that of
// the last line defining it, cut to 40 bytes; empty when none does.
std::string procedureTextIn(std::string_view bytes, std::string_view name);

// `bytes` of a procedure file with the last line defining `name` (as kuv matches names)
// replaced by `line`, its line end kept; with none, `line` added after the last line with the
// file's first kind of line end (CR LF in a file without one), before a Ctrl-Z and whatever
// follows it. Every other byte stays as it was.
struct EditedFile {
  std::string bytes;
  bool replaced = false;
};
EditedFile withProcedureLine(std::string_view bytes, std::string_view name, std::string_view line);

}  // namespace kuv::studio
