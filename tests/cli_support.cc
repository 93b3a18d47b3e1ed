// Spawning a built binary with a clean environment and capturing its console.
#include "cli_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>

#include "test_support.h"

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

std::vector<std::string> mergedEnvironment(const std::vector<std::string>& changes) {
  std::map<std::string, std::string> values;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    std::size_t equals = text.find('=');
    if (equals != std::string::npos) {
      values[text.substr(0, equals)] = text.substr(equals + 1);
    }
  }
  values.erase("KUVPATH");
  for (const std::string& change : changes) {
    std::size_t equals = change.find('=');
    std::string name = change.substr(0, equals);
    if (equals == std::string::npos || equals + 1 == change.size()) {
      values.erase(name);
    } else {
      values[name] = change.substr(equals + 1);
    }
  }
  std::vector<std::string> merged;
  merged.reserve(values.size());
  for (const auto& [name, value] : values) {
    merged.emplace_back(name).append("=").append(value);
  }
  return merged;
}

}  // namespace

CliResult runCommand(const std::vector<std::string>& command,
                     const std::vector<std::string>& environment) {
  CliResult result;
  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);

  std::vector<std::string> envText = mergedEnvironment(environment);
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const std::string& word : command) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(envText.size() + 1);
  for (std::string& entry : envText) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);

  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned == 0) {
    // kuv's stderr stays empty, so draining stdout first cannot deadlock on it.
    result.output = drain(outPipe[0]);
    result.errors = drain(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
      result.exitCode = WEXITSTATUS(status);
    }
  }
  close(outPipe[0]);
  close(errPipe[0]);
  return result;
}

CliResult runKuvCommand(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment) {
  std::vector<std::string> command{kuvBinary()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return runCommand(command, environment);
}

const std::string kBanner = "KUV colour correction filter, version 1.0\r\n";

std::string runConsole(const std::string& in, const std::string& out, int height,
                       const std::string& before) {
  std::string text = kBanner + before + in + " => " + out + "\r\n";
  char progress[32];
  // height, then height - 2 down to 0; a single line shows only 1.
  for (int left = height; left >= 0; left -= (left == height ? 2 : 1)) {
    std::snprintf(progress, sizeof progress, "%4d line(s) left\r", left);
    text += progress;
    if (height == 1) {
      break;
    }
  }
  return text + "\r\ndone ...\r\n";
}

std::string randomImage(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::string image(
      std::size_t{3} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height), '\0');
  for (char& byte : image) {
    byte = static_cast<char>(random() & 0xFF);
  }
  return image;
}

std::string kuvBinary() {
  return KUV_BINARY;
}

}  // namespace kuv
