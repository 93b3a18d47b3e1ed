// The text reader and the number syntax against their plain reference, in both dialects.
//
// Input: a set-up byte (bit 0 the DOS or the POSIX rules, bits 1-3 the line field length), two
// bytes choosing line or token and integer or real for the reads in turn, then the text.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "files/text_reader.h"
#include "fuzz_support.h"

namespace kuv::fuzz {
namespace {

constexpr std::array<std::size_t, 8> kFieldLengths = {0, 1, 9, 10, 12, 80, 160, 4095};

void checkNumberSyntax(std::string_view text) {
  const std::optional<std::int64_t> integer = parseInteger(text);
  if (integer != referenceInteger(text)) {
    finding("parseInteger disagrees on '" + std::string(text) + "'");
  }
  const std::optional<double> real = parseReal(text);
  const std::optional<double> expected = referenceReal(text);
  if (real.has_value() != expected.has_value() || (real && *real != *expected)) {
    finding("parseReal disagrees on '" + std::string(text) + "'");
  }
  if (real && !std::isfinite(*real)) {
    finding("parseReal gave a value that is not finite");
  }
}

// Every token of the text, and the whole text, through both number parsers.
void checkTokens(std::string_view bytes) {
  if (bytes.size() <= 64) {
    checkNumberSyntax(bytes);
  }
  for (const std::string& word : wordsOf(textOf(bytes))) {
    checkNumberSyntax(word);
  }
}

struct Script {
  std::uint8_t lineOrToken;  // bit k set: read k (mod 8) is a token
  std::uint8_t integerOrReal;
  std::size_t fieldLength;
};

// One read on both sides; they must agree on the value, the failure and the end.
void readBoth(TextReader& reader, ReferenceText& reference, const Script& script, unsigned step) {
  const unsigned bit = step % 8;
  const bool token = (script.lineOrToken >> bit) & 1;
  const bool real = (script.integerOrReal >> bit) & 1;
  if (!token) {
    if (reader.readLine(script.fieldLength) != reference.line(script.fieldLength)) {
      finding("readLine disagrees at read " + std::to_string(step));
    }
  } else if (real) {
    const double value = reader.readReal();
    if (value != reference.real()) {
      finding("readReal disagrees at read " + std::to_string(step));
    }
  } else if (reader.readInteger() != reference.integer()) {
    finding("readInteger disagrees at read " + std::to_string(step));
  }
  if (reader.failed() != reference.failed()) {
    finding("the failure mark disagrees at read " + std::to_string(step));
  }
  if (reader.failed()) {
    // Within a failed group nothing more is consumed and numbers are 0.
    if (reader.readInteger() != 0 || reader.readReal() != 0) {
      finding("a read after a failed one gave a number");
    }
    reader.startGroup();
    reference.startGroup();
  }
}

void checkReads(std::string_view text, const PathRules& rules, const Script& script) {
  TextReader reader(memoryStream(text), rules, true);
  ReferenceText reference(text, rules);
  // Every read but the one after a failure consumes a byte; a stuck reader hangs.
  const std::size_t limit = 2 * text.size() + 4;
  unsigned step = 0;
  for (; step < limit && !reference.atEnd(); ++step) {
    if (reader.atEnd()) {
      finding("the reader ended early at read " + std::to_string(step));
    }
    readBoth(reader, reference, script, step);
  }
  if (!reference.atEnd()) {
    finding("no end after " + std::to_string(step) + " reads");
  }
  if (!reader.atEnd()) {
    finding("the reader went on past the end of the text");
  }
  // At the end lines are missing and numbers read as 0 without failing.
  if (reader.readLine(script.fieldLength) || reader.readInteger() != 0 || reader.readReal() != 0 ||
      reader.failed()) {
    finding("reads at the end of the text");
  }
}

void fuzzOneInput(std::string_view bytes) {
  if (bytes.size() < 3) {
    return;
  }
  const auto setUp = static_cast<std::uint8_t>(bytes[0]);
  const PathRules& rules = (setUp & 1) != 0 ? kPosixRules : kDosRules;
  const Script script{static_cast<std::uint8_t>(bytes[1]), static_cast<std::uint8_t>(bytes[2]),
                      kFieldLengths[(setUp >> 1) & 7]};
  const std::string_view text = bytes.substr(3);
  checkTokens(text);
  checkReads(text, rules, script);
}

}  // namespace
}  // namespace kuv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kuv::fuzz::fuzzOneInput(kuv::fuzz::bytesOf(data, size));
  return 0;
}
