// Shared pieces of the fuzz targets, and the reference reading of the text rules.
#include "fuzz_support.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/test_host.h"

namespace kuv::fuzz {
namespace {

// Gives the fuzz targets their input handling and a scratch folder, and reads text a second time
// by simple rules whose results can be compared with the real readers'. ReferenceText cuts its
// text at the end-of-file mark and moves one position through it; integer and real take a token
// there and pass it to referenceInteger or referenceReal. A bad number marks the group as failed,
// and later numbers read as 0 until startGroup. Disagreements and harness failures end in finding,
// which aborts the process.
constexpr char kEndOfFileMark = 26;
// 2^127 - 2^87 is 2^87 * (2^40 - 1): forty one-bits, the largest such value below 2^127.
const double kLargestReal = std::ldexp(1.0, 127) - std::ldexp(1.0, 87);
const double kSmallestReal = std::ldexp(1.0, -128);

// Without the cast, a byte above 127 would be negative where char is signed, and would count as a
// separator.
bool isSeparator(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

// Letters get their value whatever the base, and the last line turns away what the base lacks: 'a'
// is 10 in base 16 but -1 in base 10.
int digitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  }
  return value < base ? value : -1;
}

}  // namespace

void finding(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  // abort need not flush streams, so the message is pushed out first.
  std::fflush(stderr);
  std::abort();
}

// The view doesn't copy, so it is valid only as long as the fuzzer's buffer.
std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// With count 2, "ab", NUL, "c", NUL, "d" gives "ab" and then "c", NUL, "d". There is at least one
// part, even for empty input. Comparing size + 1 with count avoids count - 1, which would wrap for
// 0.
std::vector<std::string_view> splitParts(std::string_view bytes, std::size_t count) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    std::size_t nul = bytes.find('\0');
    if (nul == std::string_view::npos) {
      parts.push_back(bytes);
      return parts;
    }
    parts.push_back(bytes.substr(0, nul));
    bytes.remove_prefix(nul + 1);
  }
  parts.push_back(bytes);
  return parts;
}

std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSeparator(text[i])) {
      ++i;
    }
    std::size_t start = i;
    while (i < text.size() && !isSeparator(text[i])) {
      ++i;
    }
    // After trailing separators both indexes stand at the end, and no empty word is added.
    if (i > start) {
      words.emplace_back(text.substr(start, i - start));
    }
  }
  return words;
}

std::string withinFolder(std::string_view text) {
  std::string safe(text);
  for (char& c : safe) {
    if (c == '/' || c == '\\') {
      c = '_';
    }
  }
  return safe;
}

// This changes the environment of the whole process, so one call before the first input is enough.
void searchOnlyTheScratchFolder() {
  setEnvironmentVariable("PATH", "");
  setEnvironmentVariable("KUVPATH", std::nullopt);
}

std::FILE* memoryStream(std::string_view bytes) {
  // The kuv:: is needed: an unqualified call would find this function again and recurse. Callers
  // never get a null stream.
  std::FILE* file = kuv::memoryStream(bytes);
  if (file == nullptr) {
    finding("no memory stream");
  }
  return file;
}

// A folder is made and removed per input, which a disk-backed /tmp can slow to a few hundred
// inputs a second: so in the quickest place.
ScratchFolder::ScratchFolder() {
  path_ = makeFreshFolder(quickScratchBase(), "kuv_fuzz_");
  if (path_.empty()) {
    finding("no scratch folder");
  }
  std::error_code error;
  previous_ = std::filesystem::current_path(error);
  // The comma expression enters the folder and then tests the error of that step; it is skipped
  // when the old directory couldn't be read.
  if (error || (std::filesystem::current_path(path_, error), error)) {
    finding("can't enter the scratch folder");
  }
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  // The process leaves the folder first, so that it isn't removing its own current directory.
  std::filesystem::current_path(previous_, error);
  if (error) {
    finding("can't leave the scratch folder");
  }
  // A folder left behind is a broken promise of the harness itself: say why.
  std::filesystem::remove_all(path_, error);
  // A failed removal is tried once more, and only a second failure is reported.
  if (error && (std::filesystem::remove_all(path_, error), error)) {
    finding("can't remove " + path_ + ": " + error.message());
  }
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> readFile(const std::string& path) {
  // Binary mode keeps CR and LF bytes as they are. A file that can't be opened gives no value,
  // while an empty file gives an empty string.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string_view textOf(std::string_view bytes) {
  // Without a mark find returns npos, and min turns that into the full size.
  return bytes.substr(0, std::min(bytes.find(kEndOfFileMark), bytes.size()));
}

// text_ is a view, so the caller's bytes must outlive this object.
ReferenceText::ReferenceText(std::string_view bytes, const PathRules& rules)
    : text_(textOf(bytes)), lineFeedEndsLine_(rules.lineFeedEndsLine) {}

// A long line is cut to fieldLength but consumed whole, so line(0) skips a line. An empty line
// gives an empty string, unlike the end of the text.
std::optional<std::string> ReferenceText::line(std::size_t fieldLength) {
  if (atEnd()) {
    return std::nullopt;
  }
  std::size_t start = position_;
  while (position_ < text_.size() && text_[position_] != '\r' &&
         !(text_[position_] == '\n' && lineFeedEndsLine_)) {
    ++position_;
  }
  std::string whole(text_.substr(start, position_ - start));
  if (position_ < text_.size()) {
    const bool carriageReturn = text_[position_++] == '\r';
    // CR LF counts as one line end even when a lone LF doesn't end a line: after "12" in
    // "12\r\n34" the position is 4, at the '3'.
    if (carriageReturn && position_ < text_.size() && text_[position_] == '\n') {
      ++position_;
    }
  }
  return whole.substr(0, std::min(whole.size(), fieldLength));
}

// Line ends are separators too, so a token may come from a later line. The separator after it
// stays unread.
std::string ReferenceText::token() {
  while (!atEnd() && isSeparator(text_[position_])) {
    ++position_;
  }
  std::size_t start = position_;
  while (!atEnd() && !isSeparator(text_[position_])) {
    ++position_;
  }
  return std::string(text_.substr(start, position_ - start));
}

// After a failure no token is consumed. A missing number at the end of the text is 0 and no
// failure.
std::int16_t ReferenceText::integer() {
  if (failed_) {
    return 0;
  }
  std::string text = token();
  if (text.empty()) {
    return 0;
  }
  std::optional<std::int64_t> value = referenceInteger(text);
  if (!value) {
    failed_ = true;
    return 0;
  }
  // Only the low 16 bits are kept, read as signed: 65537 becomes 1 and 40000 becomes -25536.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(*value & 0xFFFF));
}

double ReferenceText::real() {
  if (failed_) {
    return 0;
  }
  std::string text = token();
  if (text.empty()) {
    return 0;
  }
  std::optional<double> value = referenceReal(text);
  if (!value) {
    failed_ = true;
    return 0;
  }
  return *value;
}

// The sign comes before the '$', so "-$FF" is -255. The limit applies to the magnitude, which
// makes -2147483648 invalid. A sign or '$' with nothing after it is invalid too.
std::optional<std::int64_t> referenceInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  std::int64_t limit = 2147483647;
  if (!text.empty() && text[0] == '$') {
    base = 16;
    limit = 4294967295;
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (char c : text) {
    int digit = digitValue(c, base);
    if (digit < 0) {
      return std::nullopt;
    }
    value = value * base + digit;
    // Testing after each digit also keeps the 64-bit value from overflowing on long input.
    if (value > limit) {
      return std::nullopt;
    }
  }
  return negative ? -value : value;
}

std::optional<double> referenceReal(std::string_view text) {
  std::size_t e = text.find_first_of("Ee");
  std::string_view mantissa = text.substr(0, e);
  std::int64_t exponent = 0;
  if (e != std::string_view::npos) {
    // The exponent follows the integer rules, so "1e$A" is 1e10, and "1e" is invalid.
    std::optional<std::int64_t> power = referenceInteger(text.substr(e + 1));
    if (!power || *power < -63 || *power > 63) {
      return std::nullopt;
    }
    exponent = *power;
  }
  bool negative = false;
  if (!mantissa.empty() && (mantissa[0] == '+' || mantissa[0] == '-')) {
    negative = mantissa[0] == '-';
    mantissa.remove_prefix(1);
  }
  int points = 0;
  bool digits = false;
  for (char c : mantissa) {
    if (c == '.') {
      ++points;
    } else if (c >= '0' && c <= '9') {
      digits = true;
    } else {
      return std::nullopt;
    }
  }
  if (mantissa.empty() || points > 1) {
    return std::nullopt;
  }
  if (!digits) {
    return 0.0;  // a lone point
  }
  // strtod, not the reader's own conversion, so that the two can disagree.
  std::string number = std::string(mantissa) + "e" + std::to_string(exponent);
  double value = std::strtod(number.c_str(), nullptr);
  // The range is tested before the sign is applied: "2e38" is invalid, and "-1e-39" becomes plain
  // 0.0.
  if (value > kLargestReal) {
    return std::nullopt;
  }
  if (value < kSmallestReal) {
    return 0.0;
  }
  return negative ? -value : value;
}

std::optional<ImageGeometry> referenceGeometry(std::string_view bytes, bool skipFirstLine,
                                               const PathRules& rules) {
  ReferenceText reference(bytes, rules);
  if (skipFirstLine) {
    reference.line(0);
  }
  ImageGeometry geometry;
  geometry.width = reference.integer();
  geometry.height = reference.integer();
  // One test after both reads is enough because failure persists. A missing height reads as 0 and
  // a width of 40000 as negative, so both are invalid.
  if (reference.failed() || geometry.width <= 0 || geometry.height <= 0) {
    return std::nullopt;
  }
  return geometry;
}

void expectInvalid(const RunEnd& end, const std::string& name) {
  if (end.code != ExitCode::kFile || end.message != errorLine("Invalid " + name) ||
      end.help != HelpScreen::kNone) {
    finding("not the invalid-file end for " + name + ": " + end.message);
  }
}

}  // namespace kuv::fuzz
