// Opening and the overwrite checks.
#include "q0png/image_files.h"

#include "run_end.h"

namespace kuv {

FileHandle openInputFile(const std::string& name) {
  FileHandle file = openForReading(name);
  if (!file) {
    endRun(ExitCode::kFile, errorLine("Can't open " + name));
  }
  return file;
}

void endCantOverwrite(const std::string& name) {
  endRun(ExitCode::kFile, errorLine("Can't overwrite " + name));
}

void refuseOverwrite(const std::string& output, const std::string& kept) {
  // Also when links make both names write one new file: "o.ipr" -> "o.q0" would put the
  // header over the image just made.
  const std::string outputTarget = writtenFile(output);
  if (isSameFile(output, kept) ||
      (!outputTarget.empty() && isSameFolderEntry(outputTarget, writtenFile(kept)))) {
    endCantOverwrite(kept);
  }
}

void refuseOverwrite(const std::string& output, const std::string& completed,
                     const std::string& kept) {
  if (output == completed) {
    endCantOverwrite(kept);
  }
  refuseOverwrite(output, kept);
}

}  // namespace kuv
