// Whether writing a name would destroy an input file, or make a file that later runs would take
// for one: the one place both programs ask.
#pragma once

#include <string>

#include "files/header_files.h"
#include "files/path_rules.h"

namespace kuv {

// True when the names are equal, or lead to one existing folder (the folder itself, by the
// host's file identity: "./", an absolute path or a link to the folder change nothing) and end
// in the same last component without regard to ASCII case. Components end at the separators
// of `rules`, or in the host's own way (isSameFolderEntry: Windows ignores the case of every
// letter). A new file named like an input would be found for the input's name later. Each
// name is judged as the file the host makes of it (host/file_identity.h nameAsMade).
bool isNamedLike(const std::string& left, const std::string& right, const PathRules& rules);

// Ends the run with " error: Can't overwrite " + input.found, exit 2, when `output` is named
// like the completed name or the file found, or names the file found (device and inode: links,
// hard links).
void refuseOverwritingImage(const std::string& output, const InputNames& input,
                            const PathRules& rules);

// refuseOverwritingImage, then the same for the input's headers: `output` named like a header
// name built from the completed or the found image name, naming a header found, or a dangling
// link that would create one. The message names the header found, else the name built from
// the image found.
void refuseOverwritingInput(const std::string& output, const InputNames& input,
                            const PathRules& rules);

// Ends the run with " error: Can't overwrite " + other, exit 2, when writing `output` would
// destroy `other`, another output of the same run: the same name, the same existing file
// (symlinks, hard links, "./a" and "a"), or names that links lead to one file not yet made.
void refuseOverwritingOutput(const std::string& output, const std::string& other);

// Whether the header copy may write `outputHeader` beside `outputImage`: never over the input
// image, a header found or the output image (same name, or device and inode), and never under
// a name like the input's names or its header names, judged where a link that leads nowhere
// would create the file (a header the input lacks yet would be read by every later run).
bool mayWriteHeaderCopy(const std::string& outputHeader, const InputNames& input,
                        const std::string& outputImage, const PathRules& rules);

}  // namespace kuv
