// kuv-studio [PICTURE] [--port N] [--open]: serves the studio's page for one picture on the
// loopback address until Ctrl-C (SIGINT), SIGTERM or SIGHUP ends it (Windows: Ctrl-C,
// Ctrl-Break or its console window closed).
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/command_line.h"
#include "host/desktop.h"
#include "host/terminal.h"
#include "run_end.h"
#include "studio/studio_engine.h"
#include "studio/studio_server.h"

namespace {

constexpr char kUsage[] =
    "usage: kuv-studio [PICTURE] [--port N] [--open]\n"
    "  PICTURE   a Q0 image (sized by its .fal or .ipr) or a PNG; without it the page lists\n"
    "            the pictures of the current folder\n"
    "  --port N  serve on port N of 127.0.0.1 (default: a free port)\n"
    "  --open    start the desktop's browser on the page\n";

struct StudioCommand {
  std::string picture;
  // 0 asks for a free port, and bind returns the one it got.
  int port = 0;
  bool open = false;
  bool help = false;
};

// Gives -1 for anything but a number from 0 to 65535. The size is tested before each further
// digit, so the value never passes 655359 and can't overflow however long the text is. 70000 has
// no further digit to trip that test and is caught at the end.
int portOf(std::string_view text) {
  int port = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9' || port > 65535) {
      return -1;
    }
    port = port * 10 + (digit - '0');
  }
  return text.empty() || port > 65535 ? -1 : port;
}

[[noreturn]] void refuseCommand(const std::string& reason) {
  kuv::endRun(kuv::ExitCode::kCommandLine, kuv::errorLine(reason) + kUsage);
}

StudioCommand commandOf(const std::vector<std::string>& words) {
  StudioCommand command;
  bool named = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--help" || word == "-h") {
      command.help = true;
    } else if (word == "--open") {
      command.open = true;
    } else if (word == "--port" || word.rfind("--port=", 0) == 0) {
      // As the last word, --port has no value and yields "", which portOf turns down. The 7 is the
      // length of "--port=".
      const std::string value =
          word == "--port" ? (i + 1 < words.size() ? words[++i] : "") : word.substr(7);
      command.port = portOf(value);
      if (command.port < 0) {
        refuseCommand("--port wants a number from 0 to 65535");
      }
    } else if (word.size() > 1 && word[0] == '-' && word.rfind("--", 0) == 0) {
      refuseCommand("Unknown option " + word);
    } else if (named) {
      refuseCommand("one picture at most");
    } else {
      command.picture = word;
      named = true;
    }
  }
  return command;
}

void runStudio(const std::vector<std::string>& words) {
  const StudioCommand command = commandOf(words);
  if (command.help) {
    std::fputs(kUsage, stdout);
    return;
  }
  kuv::holdEndSignals();
  const auto studio = kuv::studio::openStudio({.picture = command.picture});
  const std::string token = kuv::studio::makeToken();
  kuv::studio::StudioServer server(*studio, token);
  const int port = server.bind(command.port);
  if (port < 0) {
    kuv::endRun(kuv::ExitCode::kFile,
                kuv::errorLine("Can't serve on 127.0.0.1:" + std::to_string(command.port)));
  }
  std::thread ender([&server] {
    kuv::waitForEndSignal();
    server.stop();
  });
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/?token=" + token;
  std::printf("KUV Studio: %s  (Ctrl-C ends it)\n", url.c_str());
  std::fflush(stdout);
  if (command.open) {
    kuv::startBrowser(url, [] {
      std::fputs("No browser could be opened: the address above works in any browser.\n", stdout);
      std::fflush(stdout);
    });
  }
  const bool served = server.serve();
  kuv::endSignalWait();
  ender.join();
  if (!served) {
    kuv::endRun(kuv::ExitCode::kFile, kuv::errorLine("The server's socket failed"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The same bytes as on every host: kuv's lines carry their own CR LF.
  kuv::useBinaryStandardOutput();
  const std::vector<std::string> words = kuv::commandWords(argc, argv);
  return kuv::exitCodeOf(
      stdout, [&] { runStudio(words); }, [](kuv::HelpScreen) {});
}
