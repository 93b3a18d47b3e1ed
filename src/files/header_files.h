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

// Reads width then height from the header beside `imageName` (".fal" skips its
// first line). A header that can't be opened, or is a directory, leaves
// `geometry` as it is and prints nothing; an invalid one ends the run with
// " error: Invalid " + header name, exit 2.
void readImageGeometry(const std::string& imageName, std::string_view extension,
                       ImageGeometry& geometry, Dialect dialect);

// The geometry of the image `imageName`: its ".fal", then its ".ipr" header
// read by readImageGeometry (the later one wins). With neither, the line
// "assume Q0 size: 640 X 400" CR LF goes to `console` and that size is used.
// An invalid header ends the run as readImageGeometry says.
ImageGeometry resolveImageGeometry(const std::string& imageName, std::FILE* console,
                                   Dialect dialect);

// The reading core of readImageGeometry on an open header. Both numbers must
// be integers above 0 (their low 16 bits, so 32768 is refused); otherwise the
// run ends with " error: Invalid " + headerName, exit 2.
void parseImageGeometry(TextReader& reader, bool skipFirstLine, const std::string& headerName,
                        ImageGeometry& geometry);

// Copies the header beside the input to beside the output, byte for byte up to
// the first Ctrl-Z. Never reports, never ends the run, and never opens for
// writing the header it reads, the input image, either input header or the
// output image (same name, or same device and inode), nor through a symlink
// that leads nowhere; such a header, a missing one and one that can't be
// created are simply not copied.
void copyHeaderFile(const std::string& inputImage, const std::string& outputImage,
                    std::string_view extension, Dialect dialect);

}  // namespace kuv
