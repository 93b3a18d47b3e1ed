// The picture the studio shows: read whole into memory as kuv would stream it; its reduced
// copies are in studio/picture_reduction.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/header_files.h"
#include "image_geometry.h"
#include "studio/picture_reduction.h"

namespace kuv::studio {

struct StudioPicture {
  std::string word;  // as typed: the input word of the command line
  std::string name;  // as found: what kuv's messages show
  std::string kind;  // "q0" or "png"
  ImageGeometry geometry;
  std::string sizeFrom;              // the header the size came from; "" for the default
  std::vector<std::string> notes;    // console lines of the opening, without their CR LF
  std::vector<std::uint8_t> pixels;  // width x height x 3 bytes, R, G, B
};

// The most pixels a picture the studio opens may hold (8192 x 8192: 192 MiB of RGB, and its
// reduced copies less than two thirds of that again).
constexpr std::uint64_t kLargestPicturePixels = std::uint64_t{8192} * 8192;

// Reads the picture `word` names: a PNG (by its extension, any case) through q0png's decoding,
// else a Q0 image found and sized exactly as kuv finds and sizes its input. Ends the run
// (RunEnd, exit 2) as kuv would: " error: Can't open ", " error: Invalid " + a header, and
// " error: Abnormal end of " + the name for an image shorter than its size; and, before it
// reads a pixel, " error: Too large to open (W X H pixels): " + the name for one beyond
// kLargestPicturePixels. A word beginning with "-" is read (and shown) as "./" + the word, so
// that kuv takes it for a name.
StudioPicture readPicture(const std::string& word);

// The Q0 and PNG files of `folder` ("" for the current one, else ending in its separator),
// sorted: the only names the studio opens from its listing.
std::vector<std::string> pictureNames(const std::string& folder);

// Whether `word` names a PNG: its extension is ".png", in any case.
bool isPngName(const std::string& word);

// Why kuv does not run on the PNG `name`, and what to do.
std::string convertFirst(const std::string& name);

}  // namespace kuv::studio
