// Converting a Q0 image to a PNG file and back, one row at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "image_geometry.h"

namespace kuv {

// Writes the Q0 image `completedName`, found as findInputFile says (q0Name
// below: the name found), as the 8-bit RGB PNG `pngName`. The size is read from the ".fal",
// then the ".ipr" header found beside the image (findImageHeaders); with neither
// the line "assume Q0 size: 640 X 400" goes to `console` and that size is
// used. Then `console` gets q0Name + " => " + pngName. Bytes past the size are
// ignored. The PNG takes its name only when complete. Ends the run (exit 2,
// an old PNG of that name left as it was, nothing new left behind) with
// " error: Can't open ", " error: Invalid " + a bad header's name,
// " error: Can't overwrite " (the PNG would be the image or one of its
// headers, as refuseOverwritingInput says), " error: Abnormal end of " + q0Name
// (shorter than its size) or " error: Can't write " + pngName.
void convertQ0ToPng(const std::string& completedName, const std::string& pngName,
                    std::FILE* console);

// Writes the rows `rowAt` gives (each width x 3 bytes, R, G, B, from the top; the pointer
// used before the next call) as the 8-bit RGB PNG `pngName`, as convertQ0ToPng writes its
// Q0 image's rows: the PNG takes its name only when complete. Ends the run with
// " error: Can't write " + pngName (exit 2, an old PNG of that name left as it was, nothing
// new left behind), or as `rowAt` ends it.
void writePng(const std::string& pngName, ImageGeometry geometry,
              const std::function<const std::uint8_t*(int y)>& rowAt);

// Writes the PNG `completedName`, found as findInputFile says (pngName below:
// the name found), as the Q0 image `q0Name`, and its size beside it
// as the ".ipr" header "W H" CR LF; `console` gets pngName + " => " + q0Name.
// Every kind of PNG becomes 8-bit RGB: palette and greyscale are expanded to
// RGB, 1, 2 and 4 bits to 8, 16 bits are scaled to 8 with rounding, and alpha
// (or a transparent colour) is laid over white; colour-space chunks are not
// applied. Both files take their names only when both are complete. Ends the
// run (exit 2, an old pair left as it was, nothing new left behind) with
// " error: Can't open ", " error: Invalid " + pngName (not a PNG, damaged or
// truncated), " error: Larger than 32767 X 32767: " + pngName,
// " error: Can't overwrite " (the Q0 or its header would be the PNG) or
// " error: Can't write ".
void convertPngToQ0(const std::string& completedName, const std::string& q0Name,
                    std::FILE* console);

// The PNG `completedName`, found as findInputFile says, decoded to 8-bit RGB in memory exactly
// as convertPngToQ0 writes it, ending the run as it does (" error: Can't open ",
// " error: Invalid ", " error: Larger than 32767 X 32767: "), and, from its header alone
// before any pixel is decoded, with " error: Too large to open (" + width + " X " + height +
// " pixels): " + the name when it holds more than `largestPixels`.
struct DecodedPng {
  std::string name;  // as found
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;
};
DecodedPng decodePng(const std::string& completedName, std::uint64_t largestPixels);

// RGBA pixels laid over white in place, leaving `pixels.size() / 4` RGB
// pixels at the front: each channel becomes c x a / 255 + (255 - a), rounded.
void layOverWhite(std::span<std::uint8_t> pixels);

}  // namespace kuv
