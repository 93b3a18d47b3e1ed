// The ".fal" / ".ipr" side-car files that hold a Q0 image's width and height.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "files/dos_lookup.h"
#include "files/path_rules.h"
#include "files/text_reader.h"
#include "image_geometry.h"

namespace kuv {

// The image name with its extension replaced by `extension` (".fal" or ".ipr").
std::string headerNameOf(const std::string& imageName, std::string_view extension,
                         const PathRules& rules);

// The header files found beside an input image; empty for a kind not found.
struct ImageHeaders {
  std::string fal;
  std::string ipr;
};

// An input image: its name as the program completed it, the file found for that name, and
// the headers found beside that file (none for a PNG).
struct InputNames {
  std::string completed;
  std::string found;
  ImageHeaders headers;
};

// The headers of the image found as `imageName`: each under its name built
// from it, as written, else in any case or by its DOS name (findFileInFolder), through
// `view` where one is given.
ImageHeaders findImageHeaders(const std::string& imageName, const PathRules& rules);
ImageHeaders findImageHeaders(const std::string& imageName, const PathRules& rules,
                              const FolderView& view);

// Reads width then height from the header found as `headerName` (".fal" skips
// its first line). An empty name, or a header that can't be opened, leaves
// `geometry` as it is and prints nothing; an invalid one ends the run with
// " error: Invalid " + headerName, exit 2.
void readHeaderGeometry(const std::string& headerName, std::string_view extension,
                        ImageGeometry& geometry, const PathRules& rules);

// The geometry from the ".fal", then the ".ipr" found (the later one wins).
// With neither, the line "assume Q0 size: 640 X 400" CR LF goes to `console`
// and that size is used. An invalid header ends the run as readHeaderGeometry says.
ImageGeometry resolveImageGeometry(const ImageHeaders& headers, std::FILE* console,
                                   const PathRules& rules);

// The reading core of readHeaderGeometry on an open header. Both numbers must
// be integers above 0 (their low 16 bits, so 32768 is refused); otherwise the
// run ends with " error: Invalid " + headerName, exit 2.
void parseImageGeometry(TextReader& reader, bool skipFirstLine, const std::string& headerName,
                        ImageGeometry& geometry);

// Copies the header of kind `extension` found beside the input image to beside
// the output, byte for byte up to the first Ctrl-Z. Never searches again, never
// reports, never ends the run, and writes only where mayWriteHeaderCopy
// (files/overwrite_checks.h) lets it; a header not written there, a missing one
// and one that can't be created are simply not copied. A copy that fails part-way
// keeps the header that had the output's name; where none had, the copy ends there.
void copyHeaderFile(const InputNames& input, const std::string& outputImage,
                    std::string_view extension, const PathRules& rules);

}  // namespace kuv
