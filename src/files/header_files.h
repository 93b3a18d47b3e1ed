// The ".fal" / ".ipr" side-car files that hold a Q0 image's width and height.
#pragma once

#include <string>
#include <string_view>

#include "files/dialect.h"
#include "image_geometry.h"

namespace kuv {

// The image name with its extension replaced by `extension` (".fal" or ".ipr").
std::string headerNameOf(const std::string& imageName, std::string_view extension,
                         Dialect dialect);

// Reads width then height from the header beside `imageName` (".fal" skips its
// first line). A header that can't be opened leaves `geometry` as it is; an
// invalid one ends the run with " error: Invalid " + header name, exit 2.
void readImageGeometry(const std::string& imageName, std::string_view extension,
                       ImageGeometry& geometry, Dialect dialect);

// Copies the header beside the input to beside the output, byte for byte up to
// the first Ctrl-Z. Never reports, never ends the run, and never opens for
// writing the header it reads, the input image, either input header or the
// output image (same name, or same device and inode).
void copyHeaderFile(const std::string& inputImage, const std::string& outputImage,
                    std::string_view extension, Dialect dialect);

}  // namespace kuv
