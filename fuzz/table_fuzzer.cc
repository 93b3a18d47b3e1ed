// Table files against the reference reading: keyword line, 768 integers, low 8 bits each.
//
// Input: a set-up byte (bit 0 the DOS or the POSIX rules), then the file's bytes.
#include <array>
#include <cstdint>
#include <string>

#include "files/table_files.h"
#include "fuzz_support.h"

namespace kuv::fuzz {
namespace {

constexpr std::uint8_t kUnwritten = 0xA5;

// The three tables end to end, or empty when the file is invalid.
std::optional<std::array<std::uint8_t, 768>> expectedEntries(std::string_view text,
                                                             const PathRules& rules) {
  ReferenceText reference(text, rules);
  if (reference.line(4095) != "KUV_TABLE") {
    return std::nullopt;
  }
  std::array<std::uint8_t, 768> entries{};
  for (std::uint8_t& entry : entries) {
    entry = static_cast<std::uint8_t>(static_cast<std::uint16_t>(reference.integer()) & 0xFF);
  }
  if (reference.failed()) {
    return std::nullopt;
  }
  return entries;
}

void fuzzOneInput(std::string_view bytes) {
  if (bytes.empty()) {
    return;
  }
  const PathRules& rules = (bytes[0] & 1) != 0 ? kPosixRules : kDosRules;
  const std::string_view text = bytes.substr(1);
  std::array<ChannelTable, 3> tables{};
  for (ChannelTable& table : tables) {
    table.fill(kUnwritten);
  }
  bool valid = true;
  try {
    TextReader reader(memoryStream(text), rules, true);
    parseTransformTable(reader, "t.tbl", tables[0], tables[1], tables[2]);
  } catch (const RunEnd& end) {
    expectInvalid(end, "t.tbl");
    valid = false;
  }
  const std::optional<std::array<std::uint8_t, 768>> expected = expectedEntries(text, rules);
  if (valid != expected.has_value()) {
    finding(valid ? "an invalid table was accepted" : "a valid table was refused");
  }
  for (std::size_t i = 0; valid && i < 768; ++i) {
    if (tables[i / 256][i % 256] != (*expected)[i]) {
      finding("table entry " + std::to_string(i) + " differs");
    }
  }
}

}  // namespace
}  // namespace kuv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kuv::fuzz::fuzzOneInput(kuv::fuzz::bytesOf(data, size));
  return 0;
}
