// Run ends caught, scratch folders, captured consoles and the fixture files of the tests.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>

#include "pipeline/line_pipeline.h"

namespace kuv {

// Stages the files, environment and streams a test needs and reads back what a run left. Fixture
// files pass through writeFile and readFile, while memoryFile and CapturedConsole both rest on
// scratchStream, with scratchText reading a stream back. ScratchFolder and EnvironmentOverride
// change state of the whole process, so relative paths follow the folder that is current, and
// nested objects must end in the reverse order of their making.
std::vector<VectorLevel> hostVectorLevels() {
  return vectorLevelsUpTo(hostVectorLevel());
}

// Catches RunEnd alone; an exception of another type passes through to the test.
RunEnd runEndOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunEnd& end) {
    return end;
  }
  // ADD_FAILURE does not leave the function, so a value must still be returned.
  ADD_FAILURE() << "the run did not end";
  return RunEnd{ExitCode::kSuccess, "", HelpScreen::kNone};
}

ScratchFolder::ScratchFolder() {
  std::random_device seed;
  std::mt19937 random(seed());
  std::error_code error;
  // The build may name a short base: the deepest names of the tests must fit under it.
  const std::string_view chosenBase = KUV_SCRATCH_BASE;
  const std::filesystem::path base = chosenBase.empty()
                                         ? std::filesystem::temp_directory_path(error)
                                         : std::filesystem::path(chosenBase).make_preferred();
  // A fresh name of our own: an existing folder is never taken over.
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    std::filesystem::path candidate = base / ("kuv_test_" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate.string();
    }
  }
  if (path_.empty()) {
    ADD_FAILURE() << "no scratch folder in " << base.string();
  }
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Leaves the folder before removing it, as a host may refuse to delete a current directory. The
  // error_code overloads keep the destructor from throwing.
  std::filesystem::current_path(previous_, ignored);
  // Unreadable files and folders made by a test must still go.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

EnvironmentOverride::EnvironmentOverride(const char* name, const std::optional<std::string>& value)
    : name_(name) {
  // Copied into a string because a later change of the environment may invalidate getenv's
  // pointer. An unset variable leaves old_ without a value and is unset again at the end; one set
  // to "" gets "" back.
  if (const char* old = std::getenv(name)) {
    old_ = old;
  }
  put(value);
}

EnvironmentOverride::~EnvironmentOverride() {
  put(old_);
}

void EnvironmentOverride::put(const std::optional<std::string>& value) {
  setEnvironmentVariable(name_, value);
}

void writeFile(const std::string& path, const std::string& bytes) {
  // Binary mode keeps CR LF and lone LF as given on every host.
  std::ofstream out(fixturePath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool makeFolder(const std::string& path) {
  return makeHostFolder(path);
}

bool makeSymlink(const std::string& target, const std::string& path) {
  std::error_code error;
  std::filesystem::create_symlink(target, path, error);
  return !error;
}

bool makeHardLink(const std::string& target, const std::string& path) {
  std::error_code error;
  std::filesystem::create_hard_link(target, path, error);
  return !error;
}

bool removePermissions(const std::string& path) {
  std::error_code error;
  // Replaces the whole permission set, as no perm_options are given.
  std::filesystem::permissions(path, std::filesystem::perms::none, error);
  return !error;
}

// A missing file and an empty one both give ""; fileExists tells them apart.
std::string readFile(const std::string& path) {
  std::ifstream in(fixturePath(path), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool fileExists(const std::string& path) {
  return hostEntryExists(path);
}

std::set<std::string> entriesBelowHere() {
  std::set<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
    // Turns "./sub/a.q0" into "sub/a.q0". The set sorts the names, so two listings compare equal
    // whatever order the host walks the folder in.
    entries.insert(entry.path().lexically_relative(".").string());
  }
  return entries;
}

std::string sizeLine(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + " " + std::to_string(height) + "\r\n";
}

// The length of pixels is not compared with the size, so a test can pair a header with too few or
// too many bytes.
void writeImage(const std::string& name, std::int64_t width, std::int64_t height,
                const std::string& pixels) {
  writeFile(name + ".q0", pixels);
  writeFile(name + ".ipr", sizeLine(width, height));
}

// Null writes no file and leaves an existing one alone, while "" writes an empty header.
void writeHeaders(const std::string& name, const char* fal, const char* ipr) {
  if (fal != nullptr) {
    writeFile(name + ".fal", fal);
  }
  if (ipr != nullptr) {
    writeFile(name + ".ipr", ipr);
  }
}

bool makeSocket(const std::string& path) {
  // The text is the reason for a failure, empty when the socket was made.
  const std::string failure = makeSocketFile(path);
  if (!failure.empty()) {
    ADD_FAILURE() << failure;
  }
  return failure.empty();
}

namespace {

std::string sourceData(const std::string& relative) {
  const std::string path = std::string(KUV_SOURCE_DIR) + "/" + relative;
  // Checked here because readFile gives no sign of a missing file. The failure is recorded and the
  // caller gets "".
  if (!fileExists(path)) {
    ADD_FAILURE() << "missing test data " << path;
  }
  return readFile(path);
}

}  // namespace

std::string testData(const std::string& name) {
  return sourceData("tests/data/" + name);
}

std::string sampleData(const std::string& name) {
  return sourceData("samples/" + name);
}

CapturedConsole::CapturedConsole() : file_(scratchStream()) {}

CapturedConsole::~CapturedConsole() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
}

std::string CapturedConsole::text() {
  return scratchText(file_);
}

std::FILE* memoryFile(const std::string& bytes) {
  std::FILE* file = scratchStream();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  // Back to the start for the reader; C also requires a reposition between writing and reading one
  // stream.
  std::rewind(file);
  return file;
}

std::string scratchText(std::FILE* stream) {
  std::fflush(stream);
  // Taken before the rewind, so that a run can go on writing where it stopped.
  const long position = std::ftell(stream);
  std::rewind(stream);
  std::string bytes;
  char chunk[4096];
  // Appends by count, so zero bytes survive. 5000 bytes come as 4096, then 904, then 0, which ends
  // the loop.
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, stream)) > 0;) {
    bytes.append(chunk, got);
  }
  // Besides restoring the place, the seek clears the end-of-file mark and lets writing follow the
  // reads.
  std::fseek(stream, position, SEEK_SET);
  return bytes;
}

}  // namespace kuv
