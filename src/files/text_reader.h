// Reading the system's text files: lines, integer and real tokens, Ctrl-Z ends the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/path_rules.h"

namespace kuv {

// Ctrl-Z: the text of every file the system reads ends at the first one.
constexpr char kEndOfFileMark = '\x1A';

// The number syntax shared by option values and file tokens; the whole text
// must be the number. Integers: optional sign, decimal (magnitude below 2^31)
// or "$" hex (fits 32 bits).
std::optional<std::int64_t> parseInteger(std::string_view text);

// Reals: optional sign, digits with at most one point (a lone "." is 0), then
// optionally E and an integer from -63 to 63. Magnitudes above 2^127 - 2^87
// are refused; below 2^-128 they read as 0.
std::optional<double> parseReal(std::string_view text);

// A text file read in sequence. Reads come in groups: after a failed read the
// following reads of the group consume nothing and give 0 until startGroup().
// A reader made from a null file reads as an empty text whose lines all fail.
class TextReader {
 public:
  TextReader(std::FILE* file, const PathRules& rules, bool ownsFile);
  TextReader(TextReader&& other) noexcept;
  TextReader& operator=(TextReader&& other) noexcept;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader();

  // Opens `path` for reading; a file that can't be opened gives a null reader.
  static TextReader open(const std::string& path, const PathRules& rules);

  bool isOpen() const { return file_ != nullptr; }

  // True at the physical end or at the first Ctrl-Z (26).
  bool atEnd();

  // The next line, at most `fieldLength` bytes of it; the rest and the line
  // end are skipped. Empty at the end of the text. A line ends at CR (an LF
  // right after it belongs to the end); a lone LF too where the rules say so.
  std::optional<std::string> readLine(std::size_t fieldLength);

  // Tokens: bytes 0..32 are skipped, the token runs to the next such byte.
  // At the end of the text a number reads as 0 without failing.
  std::int16_t readInteger();  // the low 16 bits of the number
  double readReal();

  bool failed() const { return failed_; }
  void startGroup() { failed_ = false; }

 private:
  int next();  // the next byte, or -1 at the end of the text (Ctrl-Z included)
  int peek();
  std::string readToken();

  std::FILE* file_ = nullptr;
  bool lineFeedEndsLine_;
  bool ownsFile_ = false;
  bool ended_ = false;
  bool failed_ = false;
};

// Where a line of a text lies in its bytes: `length` bytes from `start`, then `endLength` bytes
// of line end (0 for a last line without one).
struct TextLine {
  std::size_t start;
  std::size_t length;
  std::size_t endLength;
};

// The lines of `text` held in memory, split as TextReader::readLine splits them (whole, uncut),
// for a writer that must change one line and keep every other byte; the text ends at the first
// Ctrl-Z.
std::vector<TextLine> textLines(std::string_view text, const PathRules& rules);

// Reads the first line of a table, matrix or operator file: true when it is
// exactly `keyword` (case and all, nothing after it).
bool readKeywordLine(TextReader& reader, std::string_view keyword);

}  // namespace kuv
