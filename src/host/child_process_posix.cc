// Child processes through posix_spawn and pipes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "host/child_process.h"

// Runs a program either to its end or in the background. runChild spawns it with both output
// streams on pipes, reads them until they close and then collects the exit status. startChild puts
// the streams on the null device and returns the process id at once, for killChild and
// waitForChild to use. Such a child needs waitForChild even after killChild, or it stays behind as
// a zombie.
extern char** environ;

namespace kuv {
namespace {

std::string drain(int fd) {
  std::string bytes;
  char chunk[65536];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) {
      break;
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

// The pointers lead into `texts`, which must stay alive and unchanged until the spawn; the null at
// the end marks the end of the list for posix_spawn.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

// Names are bytes here: UTF-8 is taken as it stands.
ChildRun runChild(const std::vector<std::string>& command,
                  const std::vector<std::string>& environment, ChildText /*text*/) {
  ChildRun result;
  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0) {
    return result;
  }
  if (pipe(errPipe) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);

  std::vector<std::string> words = command;
  std::vector<std::string> entries = environment;
  std::vector<char*> argv = pointersTo(words);
  std::vector<char*> envp = pointersTo(entries);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so command[0] must be a path to the program.
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write ends must go before the reading starts: while one is open, drain would
  // never see the end of the pipe.
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned == 0) {
    // The programs run here write little or nothing to stderr, so draining stdout first
    // cannot deadlock on it.
    result.output = drain(outPipe[0]);
    result.errors = drain(errPipe[0]);
    int status = 0;
    // Waiting comes after the draining, since a child with more output than a pipe holds blocks
    // until someone reads it and would never end.
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
      result.exitCode = WEXITSTATUS(status);
    }
  }
  close(outPipe[0]);
  close(errPipe[0]);
  return result;
}

StartedChild startChild(const std::vector<std::string>& command) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> words = command;
  std::vector<char*> argv = pointersTo(words);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return StartedChild{spawned == 0 ? pid : -1};
}

void killChild(const StartedChild& child) {
  // An id of -1 or 0 must not reach kill, which would signal every process it may, or this
  // process's own group.
  if (child.id > 0) {
    kill(static_cast<pid_t>(child.id), SIGKILL);
  }
}

int waitForChild(const StartedChild& child) {
  int status = 0;
  // The id is tested first because waitpid takes -1 to mean any child and could collect the status
  // of another one.
  if (child.id <= 0 || waitpid(static_cast<pid_t>(child.id), &status, 0) < 0) {
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> currentEnvironment(ChildText /*text*/) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

std::string environmentKey(std::string_view name) {
  // POSIX tells PATH from Path, so a name is its own key.
  return std::string(name);
}

}  // namespace kuv
