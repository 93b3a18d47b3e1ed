// Helpers shared by the unit tests: caught run ends, scratch folders, captured consoles; what
// they ask of the host itself (terminals, scratch streams, a full disk) is in host/test_host.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "colour/line_kernels.h"
#include "host/host_kind.h"
#include "host/test_host.h"
#include "run_end.h"

namespace kuv {

// Every vector level this processor runs, baseline first: the kernel tests compare each copy
// with the plain per-pixel functions.
std::vector<VectorLevel> hostVectorLevels();

// The RunEnd that `call` throws; a test failure (and a kSuccess RunEnd) when none.
RunEnd runEndOf(const std::function<void()>& call);

// A fresh folder under the host's temporary folder (or the base the build names), made the
// current directory while it lives; removed with its contents, and the old current directory
// restored, after.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// Sets (or, given nullopt, unsets) an environment variable while it lives.
class EnvironmentOverride {
 public:
  EnvironmentOverride(const char* name, const std::optional<std::string>& value);
  ~EnvironmentOverride();
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

 private:
  void put(const std::optional<std::string>& value);
  std::string name_;
  std::optional<std::string> old_;
};

void writeFile(const std::string& path, const std::string& bytes);
// Each true when made.
bool makeFolder(const std::string& path);
bool makeSymlink(const std::string& target, const std::string& path);
bool makeHardLink(const std::string& target, const std::string& path);
// Takes every permission from the file (Windows: only makes it read-only).
bool removePermissions(const std::string& path);
std::string readFile(const std::string& path);  // empty when missing
bool fileExists(const std::string& path);
// Every entry below the current folder ("sub/a.q0"), symlinks not followed,
// so that a stray file shows.
std::set<std::string> entriesBelowHere();

// The text of an .ipr header: "width height" and CR LF. (64-bit sizes take both the
// signed and the unsigned sizes of the tests.)
std::string sizeLine(std::int64_t width, std::int64_t height);
// name.q0 with `pixels` and name.ipr with the size.
void writeImage(const std::string& name, std::int64_t width, std::int64_t height,
                const std::string& pixels);
// name.fal and name.ipr with these texts, each only when given.
void writeHeaders(const std::string& name, const char* fal, const char* ipr);

// A socket file at `path`: it exists and is no folder, yet no one can open it, not even
// root. False (and a test failure) when it can't be made, as always on Windows.
bool makeSocket(const std::string& path);

// The bytes of tests/data/`name` in the source tree; a test failure when missing.
std::string testData(const std::string& name);
// The same for samples/`name`.
std::string sampleData(const std::string& name);

// A console whose bytes can be read back.
class CapturedConsole {
 public:
  CapturedConsole();
  ~CapturedConsole();
  CapturedConsole(const CapturedConsole&) = delete;
  CapturedConsole& operator=(const CapturedConsole&) = delete;
  std::FILE* file() { return file_; }
  std::string text();  // everything written so far

 private:
  std::FILE* file_ = nullptr;
};

// A stream that reads a copy of `bytes`; the caller closes it.
std::FILE* memoryFile(const std::string& bytes);

// Everything written to a scratch stream so far; its position is kept.
std::string scratchText(std::FILE* stream);

// For a test of something the Windows host lacks or forbids (symlinks without a privilege,
// sockets as files, pseudo-terminals, special devices): skipped there, with the reason.
#define KUV_SKIP_ON_WINDOWS(reason) \
  if (!::kuv::kWindowsHost) {       \
  } else                            \
    GTEST_SKIP() << "not on Windows: " << (reason)

}  // namespace kuv
