// Opening the input.
#include "q0png/image_files.h"

#include "run_end.h"

namespace kuv {

// Callers get a non-null handle: when openForReading yields none, endRun stops the run here.
FileHandle openInputFile(const std::string& name) {
  FileHandle file = openForReading(name);
  if (!file) {
    endRun(ExitCode::kFile, errorLine("Can't open " + name));
  }
  return file;
}

}  // namespace kuv
