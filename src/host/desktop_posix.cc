// The desktop calls on POSIX hosts: signals through sigwait, the browser through xdg-open.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "host/desktop.h"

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

bool startBrowser(const std::string& url) {
  std::string program = "xdg-open";
  std::string address = url;
  std::vector<char*> words = {program.data(), address.data(), nullptr};
  // The browser gets the signals the studio holds back.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t child = 0;
  const int failed =
      posix_spawnp(&child, program.c_str(), nullptr, &attributes, words.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    return false;
  }
  // Reaped when it ends, so that it leaves no zombie behind while the studio runs.
  std::thread([child] {
    int status = 0;
    waitpid(child, &status, 0);
  }).detach();
  return true;
}

}  // namespace kuv
