// One whole run of the program: words in, console text, files and an exit code out.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "driver/help_screens.h"
#include "driver/run_settings.h"
#include "files/text_reader.h"
#include "pipeline/line_pipeline.h"

namespace kuv {

// Every way out of the program comes back here as the exit code (0, 1, 2, 203).
int runKuv(const std::vector<std::string>& words, std::FILE* console, HelpEncoding helpEncoding);

// The same run for a caller that may stop it from another thread: `stopped` is asked once the
// output image is complete, just before it takes its name. True ends the run there with exit
// code 2 and no message: the output is not placed, an old file of its name is kept, nothing new
// is left (as after a stop by SIGINT) and no header is copied.
int runKuv(const std::vector<std::string>& words, std::FILE* console, HelpEncoding helpEncoding,
           const std::function<bool()>& stopped);

// The two steps of a run that decide the pixels, for a caller that streams the image itself.
// The word loop: `words` (each cut to a command word) read as options and the two image names,
// procedures expanded with their echo lines on `console`. Ends the run as the option parser does,
// and for other than two names or -o with -z.
RunSettings readRunWords(const std::vector<std::string>& words, std::FILE* console);

// The same word loop for a program that reads no image: one name, the output (completed with
// ".q0" when it has no extension), and the same messages otherwise.
RunSettings readLookWords(const std::vector<std::string>& words, std::FILE* console);

// Matrix and operator files, then the tables under the corrections, each reported on `console`
// ("using" lines, overflow warnings); a bad support file ends the run (exit 2). The run calls it
// before the output exists, so a bad file leaves nothing behind.
LinePlan loadLinePlan(const RunSettings& settings, std::FILE* console);

// The same, telling `beforeFile` the letter of the option that named each support file just
// before that file is read ('m', 'n', 'o', 't', 'u', in that order), so that a caller knows
// which file each console line and a run's end belong to.
LinePlan loadLinePlan(const RunSettings& settings, std::FILE* console,
                      const std::function<void(char option)>& beforeFile);

// Table files a caller holds in place of those that -t and -u name (tables drawn and not yet
// written), each read where the named file would be and reported under its name; null: the
// file named is read. A held table counts only where its option names a file.
struct HeldTables {
  TextReader* rgb = nullptr;
  TextReader* hsv = nullptr;
};
LinePlan loadLinePlan(const RunSettings& settings, std::FILE* console,
                      const std::function<void(char option)>& beforeFile, const HeldTables& held);

}  // namespace kuv
