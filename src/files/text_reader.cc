// The shared reading rules of text files and the number syntax.
#include "files/text_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "files/file_names.h"
#include "host/file_identity.h"

namespace kuv {
namespace {

// The largest and smallest magnitudes of a real with a 40-bit significand,
// which stored files and scripts were written against.
const double kLargestReal = std::ldexp(1.0, 127) - std::ldexp(1.0, 87);
// About 2.94e-39: parseReal turns 2.9e-39 into 0 and keeps 3.0e-39.
const double kSmallestReal = std::ldexp(1.0, -128);

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int hexDigitValue(char c) {
  if (isDigit(c)) {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// A run of digits of the given base at the start of `text`; empty when none,
// or when it passes `limit`.
std::optional<std::int64_t> unsignedDigits(std::string_view text, int base, std::int64_t limit) {
  if (text.empty()) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (char c : text) {
    int digit = base == 16 ? hexDigitValue(c) : (isDigit(c) ? c - '0' : -1);
    if (digit < 0) {
      return std::nullopt;
    }
    // The limit is checked after each digit, so value is at most 0xFFFFFFFF before it is
    // multiplied and cannot overflow, however long the text. A long row of nines is refused at its
    // tenth digit when the limit is 2^31 - 1.
    value = value * base + digit;
    if (value > limit) {
      return std::nullopt;
    }
  }
  return value;
}

}  // namespace

// The sign comes off before the "$" is looked for, so "-$2A" is -42 while "$-2A" is refused. The
// limit applies to the magnitude, which makes the range symmetric: -2147483648 is refused too.
std::optional<std::int64_t> parseInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  std::optional<std::int64_t> magnitude;
  if (!text.empty() && text[0] == '$') {
    magnitude = unsignedDigits(text.substr(1), 16, 0xFFFFFFFFLL);
  } else {
    magnitude = unsignedDigits(text, 10, 0x7FFFFFFFLL);
  }
  if (!magnitude) {
    return std::nullopt;
  }
  return negative ? -*magnitude : *magnitude;
}

std::optional<double> parseReal(std::string_view text) {
  std::string_view mantissa = text;
  std::int64_t exponent = 0;
  std::size_t e = text.find_first_of("Ee");
  if (e != std::string_view::npos) {
    // The exponent follows the full integer syntax, hex included: "1e$A" is 1e10. An empty
    // exponent or a second E is refused here.
    std::optional<std::int64_t> power = parseInteger(text.substr(e + 1));
    if (!power || *power < -63 || *power > 63) {
      return std::nullopt;
    }
    exponent = *power;
    mantissa = text.substr(0, e);
  }
  bool negative = false;
  if (!mantissa.empty() && (mantissa[0] == '+' || mantissa[0] == '-')) {
    negative = mantissa[0] == '-';
    mantissa.remove_prefix(1);
  }
  std::size_t point = mantissa.find('.');
  std::string_view whole = mantissa.substr(0, point);
  std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : mantissa.substr(point + 1);
  auto allDigits = [](std::string_view part) {
    for (char c : part) {
      if (!isDigit(c)) {
        return false;
      }
    }
    return true;
  };
  if (mantissa.empty() || !allDigits(whole) || !allDigits(fraction)) {
    return std::nullopt;
  }
  if (whole.empty() && fraction.empty()) {
    return 0.0;  // a lone point
  }
  // The number is rebuilt in a form std::from_chars accepts, with the sign left out and the
  // exponent in decimal: ".5" becomes "0.5e0" and "1e$A" becomes "1.e10".
  std::string decimal = std::string(whole.empty() ? "0" : whole) + "." + std::string(fraction) +
                        "e" + std::to_string(exponent);
  double value = 0;
  auto [end, error] = std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
  // std::from_chars reports too large and too small by the same error and leaves value alone, so
  // the digits must tell them apart: a nonzero digit before the point means too large.
  if (error == std::errc::result_out_of_range) {
    // Only a long run of leading fraction zeros can underflow within 10^-63.
    if (whole.find_first_not_of('0') != std::string_view::npos) {
      return std::nullopt;
    }
    return 0.0;
  }
  if (error != std::errc{} || end != decimal.data() + decimal.size() || value > kLargestReal) {
    return std::nullopt;
  }
  // "-0" leaves here as well, so the result is never a negative zero.
  if (value < kSmallestReal) {
    return 0.0;
  }
  return negative ? -value : value;
}

TextReader::TextReader(std::FILE* file, const PathRules& rules, bool ownsFile)
    : file_(file), lineFeedEndsLine_(rules.lineFeedEndsLine), ownsFile_(ownsFile) {}

// The source gives up its file, so only one of the two closes it; after that the source reads as
// an empty text.
TextReader::TextReader(TextReader&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      lineFeedEndsLine_(other.lineFeedEndsLine_),
      ownsFile_(other.ownsFile_),
      ended_(other.ended_),
      failed_(other.failed_) {}

TextReader& TextReader::operator=(TextReader&& other) noexcept {
  // Without this test, assigning a reader to itself would close its file and keep the dead
  // pointer.
  if (this != &other) {
    if (ownsFile_ && file_ != nullptr) {
      std::fclose(file_);
    }
    file_ = std::exchange(other.file_, nullptr);
    lineFeedEndsLine_ = other.lineFeedEndsLine_;
    ownsFile_ = other.ownsFile_;
    ended_ = other.ended_;
    failed_ = other.failed_;
  }
  return *this;
}

TextReader::~TextReader() {
  if (ownsFile_ && file_ != nullptr) {
    std::fclose(file_);
  }
}

TextReader TextReader::open(const std::string& path, const PathRules& rules) {
  return TextReader(openForReading(path).release(), rules, true);
}

int TextReader::next() {
  if (ended_ || file_ == nullptr) {
    return -1;
  }
  int c = std::getc(file_);
  // ended_ is kept for good, and startGroup() does not clear it: the mark has been consumed, and
  // another getc would return the bytes after it.
  if (c == EOF || c == kEndOfFileMark) {
    ended_ = true;
    return -1;
  }
  return c;
}

int TextReader::peek() {
  int c = next();
  if (c >= 0) {
    // One byte is the most that ungetc is sure to take back, so callers look ahead by one byte
    // only.
    std::ungetc(c, file_);
  }
  return c;
}

bool TextReader::atEnd() {
  return peek() < 0;
}

std::optional<std::string> TextReader::readLine(std::size_t fieldLength) {
  // This tells the end of the text from an empty line: "a\n" under POSIX rules is one line, with
  // no empty one after it.
  if (atEnd()) {
    return std::nullopt;
  }
  std::string line;
  for (int c = next(); c >= 0; c = next()) {
    if (c == '\r') {
      if (peek() == '\n') {
        next();
      }
      break;
    }
    if (c == '\n' && lineFeedEndsLine_) {
      break;
    }
    // Bytes past the field are still consumed, so the next call starts at the next line: "abcdef"
    // with a field of 3 gives "abc".
    if (line.size() < fieldLength) {
      line.push_back(static_cast<char>(c));
    }
  }
  return line;
}

std::vector<TextLine> textLines(std::string_view text, const PathRules& rules) {
  text = text.substr(0, std::min(text.find(kEndOfFileMark), text.size()));
  std::vector<TextLine> lines;
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool carriageReturn = text[at] == '\r';
    if (carriageReturn || (text[at] == '\n' && rules.lineFeedEndsLine)) {
      const std::size_t endLength = carriageReturn && text.substr(at + 1, 1) == "\n" ? 2 : 1;
      lines.push_back({start, at - start, endLength});
      at += endLength - 1;
      start = at + 1;
    }
  }
  if (start < text.size()) {
    lines.push_back({start, text.size() - start, 0});
  }
  return lines;
}

std::string TextReader::readToken() {
  int c = peek();
  while (c >= 0 && c <= ' ') {
    next();
    c = peek();
  }
  std::string token;
  // c is an int from 0 to 255, so bytes above 127 belong to the token; at the end of the text it
  // is -1, which stops the loop. The byte after the token is only peeked at and stays unread.
  while (c > ' ') {
    token.push_back(static_cast<char>(next()));
    c = peek();
  }
  return token;
}

std::int16_t TextReader::readInteger() {
  if (failed_) {
    return 0;
  }
  std::string token = readToken();
  if (token.empty()) {
    return 0;  // the end of the text reads as 0
  }
  std::optional<std::int64_t> value = parseInteger(token);
  if (!value) {
    failed_ = true;
    return 0;
  }
  // 70000 becomes 4464, and 65535 becomes -1. Masking the 64-bit value keeps small negatives as
  // they are: -3 is 0xFFFD and comes back as -3.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(*value & 0xFFFF));
}

double TextReader::readReal() {
  if (failed_) {
    return 0;
  }
  std::string token = readToken();
  if (token.empty()) {
    return 0;
  }
  std::optional<double> value = parseReal(token);
  if (!value) {
    failed_ = true;
    return 0;
  }
  return *value;
}

bool readKeywordLine(TextReader& reader, std::string_view keyword) {
  // One byte more than the keyword, so that anything after it shows.
  std::optional<std::string> line = reader.readLine(keyword.size() + 1);
  return line && *line == keyword;
}

}  // namespace kuv
