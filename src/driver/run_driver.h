// One whole run of the program: words in, console text, files and an exit code out.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "driver/help_screens.h"
#include "driver/run_settings.h"
#include "pipeline/line_pipeline.h"

namespace kuv {

// Every way out of the program comes back here as the exit code (0, 1, 2, 203).
int runKuv(const std::vector<std::string>& words, std::FILE* console, HelpEncoding helpEncoding);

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

}  // namespace kuv
