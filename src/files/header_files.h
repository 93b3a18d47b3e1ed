// The ".fal" / ".ipr" side-car files that hold a Q0 image's width and height.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "files/dialect.h"
#include "files/text_reader.h"
#include "image_geometry.h"

namespace kuv {

// The image name with its extension replaced by `extension` (".fal" or ".ipr").
std::string headerNameOf(const std::string& imageName, std::string_view extension, Dialect dialect);

// The header files found beside an input image; empty for a kind not found.
struct ImageHeaders {
  std::string fal;
  std::string ipr;
};

// The headers of the image found as `imageName`: each under its name built
// from it, as written, else in any case or by its DOS name (findFileInFolder).
ImageHeaders findImageHeaders(const std::string& imageName, Dialect dialect);

// Reads width then height from the header found as `headerName` (".fal" skips
// its first line). An empty name, or a header that can't be opened, leaves
// `geometry` as it is and prints nothing; an invalid one ends the run with
// " error: Invalid " + headerName, exit 2.
void readHeaderGeometry(const std::string& headerName, std::string_view extension,
                        ImageGeometry& geometry, Dialect dialect);

// The geometry from the ".fal", then the ".ipr" found (the later one wins).
// With neither, the line "assume Q0 size: 640 X 400" CR LF goes to `console`
// and that size is used. An invalid header ends the run as readHeaderGeometry says.
ImageGeometry resolveImageGeometry(const ImageHeaders& headers, std::FILE* console,
                                   Dialect dialect);

// The reading core of readHeaderGeometry on an open header. Both numbers must
// be integers above 0 (their low 16 bits, so 32768 is refused); otherwise the
// run ends with " error: Invalid " + headerName, exit 2.
void parseImageGeometry(TextReader& reader, bool skipFirstLine, const std::string& headerName,
                        ImageGeometry& geometry);

// The input header that a file written as `output` would destroy or stand in
// for: one found that `output` names (name, or device and inode), one whose
// name built from `completedImage` or `foundImage` equals `output` ignoring
// ASCII case (a new file so named would be taken for the header later), or
// one that a dangling link `output` would create. The header found, else the
// name built from `foundImage`; empty when there is no clash.
std::string clashingHeader(const std::string& output, const std::string& completedImage,
                           const std::string& foundImage, const ImageHeaders& headers,
                           Dialect dialect);

// Copies the header of kind `extension` found beside the input image (found as
// `inputImage`) to beside the output, byte for byte up to the first Ctrl-Z.
// Never searches again, never reports, never ends the run, and never opens for
// writing the header it reads, the input image, either input header or the
// output image (same name, or same device and inode), nor through a symlink
// that leads nowhere; such a header, a missing one and one that can't be
// created are simply not copied. A copy that fails part-way keeps the header that
// had the output's name; where none had, the copy ends there.
void copyHeaderFile(const std::string& inputImage, const ImageHeaders& headers,
                    const std::string& outputImage, std::string_view extension, Dialect dialect);

}  // namespace kuv
