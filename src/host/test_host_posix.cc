// What the tests ask of a POSIX host.
#include <fcntl.h>
#include <linux/fs.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "host/test_host.h"

namespace kuv {
namespace {

// Hands the stream's read to the caller's function; the cookie is the heap copy that streamOfCalls
// made.
ssize_t readCall(void* cookie, char* buffer, std::size_t size) {
  return static_cast<StreamCalls*>(cookie)->read(buffer, size);
}

ssize_t writeCall(void* cookie, const char* data, std::size_t size) {
  return static_cast<StreamCalls*>(cookie)->write(data, size);
}

// Runs when the stream is closed and ends the life of the StreamCalls copy, so neither call may be
// used after that.
int closeCalls(void* cookie) {
  delete static_cast<StreamCalls*>(cookie);
  return 0;
}

}  // namespace

void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    // The 1 replaces a value already there; an empty string leaves the variable set but empty.
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

std::filesystem::path fixturePath(const std::string& path) {
  return path;
}

bool makeHostFolder(const std::string& path) {
  std::error_code error;
  // False also for a folder that already exists, and for a missing parent, which is not made.
  return std::filesystem::create_directory(path, error);
}

bool hostEntryExists(const std::string& path) {
  std::error_code error;
  // A symbolic link whose target is gone still counts as an entry; a status that can't be read
  // counts as none.
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

bool makeFifo(const std::string& path) {
  return mkfifo(path.c_str(), 0600) == 0;
}

ClosedFolder::ClosedFolder(const std::string& path) : path_(path) {
  if (!runsAsRoot()) {
    // Read and search permission stay, so files already inside can still be opened.
    held_ = chmod(path.c_str(), 0555) == 0;
    return;
  }
  const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (folder < 0) {
    return;
  }
  int closed = 0;
  if (ioctl(folder, FS_IOC_GETFLAGS, &savedFlags_) == 0) {
    // Adding the bit to the flags read keeps the folder's other flags as they were.
    closed = savedFlags_ | FS_IMMUTABLE_FL;
    held_ = ioctl(folder, FS_IOC_SETFLAGS, &closed) == 0;
  }
  close(folder);
}

ClosedFolder::~ClosedFolder() {
  if (!held_) {
    return;
  }
  // Picks the way to undo by the same question as the constructor, so the effective user must not
  // change in between.
  if (!runsAsRoot()) {
    chmod(path_.c_str(), 0755);
    return;
  }
  const int folder = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
  if (folder >= 0) {
    ioctl(folder, FS_IOC_SETFLAGS, &savedFlags_);
    close(folder);
  }
}

std::string shortNameOf(const std::string& path) {
  static_cast<void>(path);
  return "";
}

bool runsAsRoot() {
  return geteuid() == 0;
}

unsigned fileCreationMask() {
  // umask can only be read by setting it, so the second call puts the old mask back.
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

unsigned ansiCodePage() {
  return 0;
}

std::FILE* scratchStream() {
  return std::tmpfile();
}

std::FILE* memoryStream(std::string_view bytes) {
  if (bytes.empty()) {
    return std::fopen("/dev/null", "rb");
  }
  // With a null buffer the stream keeps its own copy, freed when it closes; one byte
  // more leaves room for the NUL that writing appends.
  std::FILE* file = fmemopen(nullptr, bytes.size() + 1, "w+");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    if (file != nullptr) {
      std::fclose(file);
    }
    return nullptr;
  }
  // Flushes what was written and returns to the first byte; without it reading would start at the
  // end.
  std::rewind(file);
  return file;
}

std::FILE* streamOfCalls(const StreamCalls& calls, const char* mode) {
  auto owned = std::make_unique<StreamCalls>(calls);
  // With a null read call the stream reads as ended; with a null write call its output is dropped.
  const cookie_io_functions_t functions{owned->read ? readCall : nullptr,
                                        owned->write ? writeCall : nullptr, nullptr, closeCalls};
  std::FILE* file = fopencookie(owned.get(), mode, functions);
  if (file != nullptr) {
    static_cast<void>(owned.release());  // closeCalls frees it
  }
  return file;
}

std::string makeFreshFolder(const std::string& base, const std::string& prefix) {
  std::string pattern = base + "/" + prefix + "XXXXXX";
  // mkdtemp replaces the six X in place, so pattern then holds the real name: "/tmp" and "run-"
  // give "/tmp/run-" and six characters.
  return mkdtemp(pattern.data()) != nullptr ? pattern : "";
}

std::string quickScratchBase() {
  const char* chosen = std::getenv("TMPDIR");
  if (chosen != nullptr && *chosen != '\0') {
    return chosen;
  }
  // Making entries in a folder takes both write and search permission.
  return access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
}

std::string makeSocketFile(const std::string& path) {
  sockaddr_un address{};
  // The path needs room for its NUL too: with a 108-byte sun_path, 107 characters fit and 108 are
  // refused.
  if (path.size() >= sizeof address.sun_path) {
    return "socket path too long: " + path;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // bind fails on a name that exists, so an earlier entry is removed first.
  unlink(path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) {
    return "no socket for " + path;
  }
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);  // the socket file stays
  return bound ? "" : "can't bind a socket to " + path;
}

TerminalAndPipe::TerminalAndPipe() {
  if (openpty(&terminal_, &terminalSide_, nullptr, nullptr, nullptr) != 0) {
    terminal_ = terminalSide_ = -1;
  }
  // The :: is needed because the member pipe() hides the system call here.
  if (::pipe(pipe_) != 0) {
    pipe_[0] = pipe_[1] = -1;
  }
}

TerminalAndPipe::~TerminalAndPipe() {
  for (int fd : {terminal_, terminalSide_, pipe_[0], pipe_[1]}) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  rlimit saved{};
  if (getrlimit(RLIMIT_FSIZE, &saved) != 0) {
    return;
  }
  savedSoft_ = saved.rlim_cur;
  savedHard_ = saved.rlim_max;
  // Ignored before the limit falls, since SIGXFSZ by default ends the process; ignored, the write
  // just fails with EFBIG.
  savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered: a process without privileges could not raise the hard one
  // again. Bytes above the hard limit make setrlimit fail, and the handler is put back.
  const rlimit limit{static_cast<rlim_t>(bytes), saved.rlim_max};
  held_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  if (!held_) {
    std::signal(SIGXFSZ, savedHandler_);
  }
}

FileSizeLimit::~FileSizeLimit() {
  if (held_) {
    const rlimit saved{static_cast<rlim_t>(savedSoft_), static_cast<rlim_t>(savedHard_)};
    // The limit goes before the handler returns, so no write meets the limit with the signal
    // active.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler_);
  }
}

StandardErrorToFile::StandardErrorToFile(const std::string& path) {
  // Text still buffered belongs to the old target, so it leaves before the switch.
  std::fflush(stderr);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0) {
    return;
  }
  saved_ = dup(STDERR_FILENO);
  if (saved_ >= 0 && dup2(file, STDERR_FILENO) < 0) {
    close(saved_);
    saved_ = -1;
  }
  // Descriptor 2 now refers to the same open file, so this one is no longer needed.
  close(file);
}

StandardErrorToFile::~StandardErrorToFile() {
  if (saved_ >= 0) {
    // Flushed while descriptor 2 is still the file, so that buffered text ends up there.
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
}

}  // namespace kuv
