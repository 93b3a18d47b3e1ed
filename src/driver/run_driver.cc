// The run's spine: words, checks, set-up of geometry, buffers and tables, the stream, the end.
#include "driver/run_driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <string_view>

#include "driver/option_parser.h"
#include "driver/run_settings.h"
#include "files/file_names.h"
#include "files/header_files.h"
#include "files/matrix_files.h"
#include "files/table_files.h"
#include "pipeline/line_pipeline.h"
#include "run_end.h"
#include "version.h"

namespace kuv {
namespace {

constexpr Dialect kHostDialect = Dialect::kPosix;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

void print(std::FILE* console, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), console);
}

bool isOptionWord(std::string_view word) {
  // "/" starts an absolute path here, so only the DOS rules take it as an option.
  return !word.empty() && (word[0] == '-' || (kHostDialect == Dialect::kDos && word[0] == '/'));
}

ArgumentList argumentsOf(const std::vector<std::string>& words) {
  ArgumentList arguments;
  arguments.wordCount = words.size();
  for (std::size_t slot = 0; slot < kArgumentSlots && slot < words.size(); ++slot) {
    arguments.words[slot] = words[slot];
  }
  return arguments;
}

// The word loop: options into the settings, the rest into the two image names.
RunSettings readWords(ArgumentList& arguments, std::FILE* console) {
  RunSettings settings;
  int fileNameCount = 0;
  while (arguments.nextWord <= arguments.wordCount) {
    // At the top of every pass, so a procedure that outgrew the list stops here.
    if (arguments.wordCount > kArgumentSlots) {
      endRun(ExitCode::kCommandLine, errorLine("Too many options"));
    }
    const std::string word = arguments.words[arguments.nextWord - 1];
    ++arguments.nextWord;
    if (isOptionWord(word)) {
      parseOption(word, settings, arguments, console, kHostDialect);
      continue;
    }
    std::string name = buildFileName(word, ".q0", false, kHostDialect);
    if (++fileNameCount > 2) {
      endRun(ExitCode::kCommandLine, errorLine("Too many filenames"), HelpScreen::kJapanese);
    }
    (fileNameCount == 1 ? settings.inputName : settings.outputName) = std::move(name);
  }
  if (fileNameCount < 2) {
    endRun(ExitCode::kCommandLine, arguments.nextWord > 1 ? errorLine("No filename(s)") : "",
           HelpScreen::kJapanese);
  }
  if (settings.useOperator && settings.rankSelect) {
    endRun(ExitCode::kCommandLine, errorLine("Can't use -o and -z at once"));
  }
  return settings;
}

// Same name, or the same existing file (symlinks, hard links, "./a" and "a").
bool isSameFile(const std::string& name, const struct stat& known, const std::string& knownName) {
  if (name == knownName) {
    return true;
  }
  struct stat info {};
  return canNameFile(name) && stat(name.c_str(), &info) == 0 && info.st_dev == known.st_dev &&
         info.st_ino == known.st_ino;
}

std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// Where writing `path` would create a file when it is a symlink that leads nowhere (a chain
// followed to its end); empty for any other name.
std::string danglingTarget(std::string path) {
  struct stat info {};
  if (!canNameFile(path) || stat(path.c_str(), &info) == 0) {
    return {};
  }
  bool followed = false;
  for (int hop = 0; hop < 40 && lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode); ++hop) {
    std::string target(4096, '\0');
    ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) == target.size()) {
      return {};
    }
    target.resize(static_cast<std::size_t>(length));
    path = target[0] == '/' ? target : folderOf(path).append(target);
    followed = true;
  }
  return followed ? path : std::string{};
}

// Whether two names, which need not exist, are the same entry of the same folder.
bool isSameEntry(const std::string& left, const std::string& right) {
  struct stat a {};
  struct stat b {};
  return left.substr(left.rfind('/') + 1) == right.substr(right.rfind('/') + 1) &&
         stat(folderOf(left).c_str(), &a) == 0 && stat(folderOf(right).c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

FileHandle openInput(const RunSettings& settings, struct stat& inputInfo) {
  FileHandle input(canNameFile(settings.inputName) ? std::fopen(settings.inputName.c_str(), "rb")
                                                   : nullptr);
  if (!input || fstat(fileno(input.get()), &inputInfo) != 0 || S_ISDIR(inputInfo.st_mode)) {
    endRun(ExitCode::kFile, errorLine("Can't open " + settings.inputName));
  }
  if (isSameFile(settings.outputName, inputInfo, settings.inputName)) {
    endRun(ExitCode::kFile, errorLine("Can't overwrite " + settings.inputName));
  }
  // Writing over the input's own header would lose its description, and creating it
  // through a symlink that leads nowhere would give the input a false one.
  const std::string target = danglingTarget(settings.outputName);
  for (const char* extension : {".fal", ".ipr"}) {
    std::string header = headerNameOf(settings.inputName, extension, kHostDialect);
    struct stat headerInfo {};
    bool exists = stat(header.c_str(), &headerInfo) == 0;
    if (settings.outputName == header ||
        (exists && isSameFile(settings.outputName, headerInfo, header)) ||
        (!exists && !target.empty() && isSameEntry(target, header))) {
      endRun(ExitCode::kFile, errorLine("Can't overwrite " + header));
    }
  }
  return input;
}

ImageGeometry readGeometry(const RunSettings& settings, std::FILE* console) {
  ImageGeometry geometry;
  readImageGeometry(settings.inputName, ".fal", geometry, kHostDialect);
  readImageGeometry(settings.inputName, ".ipr", geometry, kHostDialect);
  if (geometry.width < 0) {
    print(console, "assume Q0 size: 640 X 400\r\n");
    geometry.width = 640;
    geometry.height = 400;
  }
  return geometry;
}

// Matrix and operator files, then the tables under the corrections; all
// before the output exists, so a bad file leaves nothing behind.
LinePlan loadSupportFiles(RunSettings& settings, std::FILE* console) {
  LinePlan plan;
  if (!settings.rgbMatrixFile.empty()) {
    plan.rgbMatrix =
        loadMatrixFile(settings.rgbMatrixFile, MatrixKind::kRgb, console, kHostDialect);
  }
  if (!settings.hsvMatrixFile.empty()) {
    plan.hsvMatrix =
        loadMatrixFile(settings.hsvMatrixFile, MatrixKind::kHsv, console, kHostDialect);
  }
  if (!settings.operatorFile.empty()) {
    plan.operatorSet = loadOperatorFile(settings.operatorFile, console, kHostDialect);
  }
  ChannelTables& tables = plan.tables;
  loadTransformTable(settings.rgbTableFile, "RGB", tables[kRed], tables[kGreen], tables[kBlue],
                     console, kHostDialect);
  loadTransformTable(settings.hsvTableFile, "HSV", tables[kHue], tables[kSaturation],
                     tables[kValue], console, kHostDialect);
  if (!settings.hsvTableFile.empty()) {
    settings.needHsv = true;
  }
  buildChannelTables(tables, settings.corrections);
  plan.useRgbMatrix = settings.useRgbMatrix;
  plan.needHsv = settings.needHsv;
  plan.useHsvMatrix = settings.useHsvMatrix;
  plan.hueOrigin = settings.hueOrigin;
  plan.mask = MaskSettings{settings.preSmooth, settings.rankSelect, settings.rank,
                           settings.useOperator, settings.absoluteOperator};
  return plan;
}

void processImage(RunSettings& settings, std::FILE* console) {
  struct stat inputInfo {};
  FileHandle input = openInput(settings, inputInfo);
  ImageGeometry geometry = readGeometry(settings, console);
  LineBuffers buffers = allocateLineBuffers(geometry);
  LinePlan plan = loadSupportFiles(settings, console);
  print(console, settings.inputName + " => " + settings.outputName + "\r\n");
  FileHandle output(canNameFile(settings.outputName) ? std::fopen(settings.outputName.c_str(), "wb")
                                                     : nullptr);
  if (!output) {
    endRun(ExitCode::kFile, errorLine("Can't write " + settings.outputName));
  }
  runLinePipeline({input.get(), output.get(), console, settings.inputName, settings.outputName},
                  geometry, plan, buffers);
  input.reset();
  // A failed final flush loses image data: that is a write error, not success.
  if (std::fclose(output.release()) != 0) {
    endRun(ExitCode::kFile, "\r\n" + errorLine("Can't write " + settings.outputName));
  }
  copyHeaderFile(settings.inputName, settings.outputName, ".fal", kHostDialect);
  copyHeaderFile(settings.inputName, settings.outputName, ".ipr", kHostDialect);
  print(console, "\r\ndone ...\r\n");
}

void printEnd(const RunEnd& end, std::FILE* console, HelpEncoding helpEncoding) {
  print(console, end.message);
  if (end.help == HelpScreen::kJapanese) {
    print(console, usageText(helpEncoding));
  } else if (end.help == HelpScreen::kEnglish) {
    print(console, englishHelpText());
  }
}

}  // namespace

int runKuv(const std::vector<std::string>& words, std::FILE* console, HelpEncoding helpEncoding) {
  int code = 0;
  try {
    print(console, "KUV colour correction filter, version " + std::string(kVersion) + "\r\n");
    ArgumentList arguments = argumentsOf(words);
    RunSettings settings = readWords(arguments, console);
    processImage(settings, console);
  } catch (const RunEnd& end) {
    printEnd(end, console, helpEncoding);
    code = static_cast<int>(end.code);
  } catch (const std::bad_alloc&) {
    print(console, errorLine("Not enough memory"));
    code = static_cast<int>(ExitCode::kNoMemory);
  }
  std::fflush(console);
  return code;
}

}  // namespace kuv
