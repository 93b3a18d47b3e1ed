// Header files: the geometry read from a stream and from a file, and the copy beside the output.
//
// Input: a set-up byte (bit 0 the DOS or the POSIX rules, bit 1 a ".fal" that skips its first
// line), then the header's bytes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "files/header_files.h"
#include "fuzz_support.h"

namespace kuv::fuzz {
namespace {

// The geometry a reading gives, or empty when it ended the run as invalid.
std::optional<ImageGeometry> outcomeOf(const std::function<void(ImageGeometry&)>& read,
                                       const std::string& name) {
  ImageGeometry geometry;
  try {
    read(geometry);
  } catch (const RunEnd& end) {
    expectInvalid(end, name);
    return std::nullopt;
  }
  return geometry;
}

bool sameOutcome(const std::optional<ImageGeometry>& a, const std::optional<ImageGeometry>& b) {
  if (!a || !b) {
    return !a && !b;
  }
  return a->width == b->width && a->height == b->height;
}

void checkCopy(std::string_view text, const std::string& extension, const PathRules& rules) {
  const std::string header = "in" + extension;
  const ImageHeaders headers = findImageHeaders("in.q0", rules);
  copyHeaderFile({"in.q0", "in.q0", headers}, "out.q0", extension, rules);
  if (readFile("out" + extension) != std::string(textOf(text))) {
    finding("the copy of " + header + " is not its text up to Ctrl-Z");
  }
  // "in.raw" has the same header: it must be left alone.
  copyHeaderFile({"in.q0", "in.q0", headers}, "in.raw", extension, rules);
  if (readFile(header) != std::string(text)) {
    finding("copying changed " + header);
  }
}

void fuzzOneInput(std::string_view bytes) {
  if (bytes.empty()) {
    return;
  }
  const PathRules& rules = (bytes[0] & 1) != 0 ? kPosixRules : kDosRules;
  const bool fal = (bytes[0] & 2) != 0;
  const std::string extension = fal ? ".fal" : ".ipr";
  const std::string_view text = bytes.substr(1);
  const std::optional<ImageGeometry> expected = referenceGeometry(text, fal, rules);

  const std::optional<ImageGeometry> fromStream = outcomeOf(
      [&](ImageGeometry& geometry) {
        TextReader reader(memoryStream(text), rules, true);
        parseImageGeometry(reader, fal, "h" + extension, geometry);
      },
      "h" + extension);
  if (!sameOutcome(fromStream, expected)) {
    finding("parseImageGeometry disagrees with the reference");
  }

  ScratchFolder folder;
  writeFile("in" + extension, text);
  const std::optional<ImageGeometry> fromFile = outcomeOf(
      [&](ImageGeometry& geometry) {
        readHeaderGeometry(headerNameOf("in.q0", extension, rules), extension, geometry, rules);
      },
      "in" + extension);
  if (!sameOutcome(fromFile, expected)) {
    finding("readHeaderGeometry disagrees with the reference");
  }
  checkCopy(text, extension, rules);
}

}  // namespace
}  // namespace kuv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kuv::fuzz::fuzzOneInput(kuv::fuzz::bytesOf(data, size));
  return 0;
}
