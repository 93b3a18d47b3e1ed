// Running the built kuv binary as a user would, capturing its console bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kuv {

struct CliResult {
  int exitCode = -1;   // -1 when it did not exit normally
  std::string output;  // standard output, exact bytes
  std::string errors;  // standard error: kuv writes nothing there
};

// Runs kuv with `arguments` in the current directory. The environment is this
// process's with KUVPATH removed, then each "NAME=value" of `environment` set
// ("NAME=" alone removes NAME). Standard input is empty.
CliResult runKuvCommand(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment = {});

// The same with the words and entries in UTF-8: on Windows, kuv gets them in UTF-16 and so
// may be given characters that its code page lacks; on POSIX they are the bytes they are.
CliResult runKuvUtf8(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment = {});

// The same for any program (for limits such as ulimit: {"/bin/sh", "-c", ...}).
CliResult runCommand(const std::vector<std::string>& command,
                     const std::vector<std::string>& environment = {});

// How the host's search lists are written: the separator between entries (":" on
// POSIX, ";" on Windows) and the one kuv puts between an entry and a name ("/" or "\\").
extern const std::string kListSeparator;
extern const std::string kFolderSeparator;

// The banner line every run starts with.
extern const std::string kBanner;

// The console of a successful run: the banner, `before` (geometry, "using"
// lines), the " => " line, the progress counts and "done ...".
std::string runConsole(const std::string& in, const std::string& out, int height,
                       const std::string& before = "");

// Reproducible noise: the pixels of a width x height image.
std::string randomImage(int width, int height, unsigned seed);

// The path of the built kuv binary.
std::string kuvBinary();

}  // namespace kuv
