// The desktop calls on POSIX hosts: signals through sigwait, the browser through xdg-open.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "host/desktop.h"
#include "host/launcher_page.h"

extern char** environ;

namespace kuv {
namespace {

sigset_t endSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // A closed terminal (SIGHUP) and Ctrl-\ (SIGQUIT) end it the same way, after the change in
  // progress, instead of killing it with a temporary file half written.
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGQUIT);
  return signals;
}

// The page that sends the browser on to the address, in a folder of its own that only this
// user can enter; both go when the studio ends.
class Launcher {
 public:
  ~Launcher() {
    if (!file_.empty()) {
      unlink(file_.c_str());
      rmdir(folder_.c_str());
    }
  }
  // The launcher's name, or "" when it could not be written.
  std::string write(const std::string& url) {
    const char* temporary = std::getenv("TMPDIR");
    std::string folder =
        std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
        "/kuv-studio-XXXXXX";
    if (!file_.empty() || mkdtemp(folder.data()) == nullptr) {
      return "";
    }
    const std::string file = folder + "/open.html";
    const int out = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const std::string page = launcherPage(url);
    const bool written =
        out >= 0 && ::write(out, page.data(), page.size()) == static_cast<ssize_t>(page.size());
    if (out >= 0) {
      close(out);
    }
    folder_ = folder;
    file_ = file;
    return written ? file : "";
  }

 private:
  std::string folder_;
  std::string file_;
};

}  // namespace

void holdEndSignals() {
  const sigset_t signals = endSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void waitForEndSignal() {
  const sigset_t signals = endSignals();
  int taken = 0;
  while (sigwait(&signals, &taken) != 0) {
  }
}

// A SIGTERM to the process is taken by the waiting thread like one from outside.
void endSignalWait() {
  kill(getpid(), SIGTERM);
}

void startBrowser(const std::string& url, std::function<void()> failed) {
  static Launcher launcher;
  std::string program = "xdg-open";
  std::string address = launcher.write(url);
  if (address.empty()) {
    failed();
    return;
  }
  std::vector<char*> words = {program.data(), address.data(), nullptr};
  // The browser gets the signals the studio holds back.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  // The helper's complaints are not the studio's console; the one line of failed() is.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawnFailed =
      posix_spawnp(&child, program.c_str(), &actions, &attributes, words.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawnFailed != 0) {
    failed();
    return;
  }
  // Reaped when it ends, so that it leaves no zombie behind while the studio runs. A helper
  // that runs the browser in the foreground ends only with it: what ends later is no failure
  // to start.
  std::thread([child, failed = std::move(failed)] {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (Clock::now() > until) {
        waitpid(child, &status, 0);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      failed();
    }
  }).detach();
}

}  // namespace kuv
