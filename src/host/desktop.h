// What kuv-studio asks of the desktop it runs on: the signals that end it, and a browser.
// desktop_posix.cc answers on POSIX hosts (there is no Windows studio yet).
#pragma once

#include <string>

namespace kuv {

// Holds back SIGINT, SIGTERM, SIGHUP and SIGQUIT in this thread and in every thread it starts
// afterwards, so that only waitForEndSignal takes them. Call it before any other thread is started.
void holdEndSignals();

// Waits until one of those signals arrives, or endSignalWait is called.
void waitForEndSignal();

// Ends a waitForEndSignal, from any thread.
void endSignalWait();

// Starts the desktop's browser on `url` without waiting for it; false when none could start.
// The browser's command line does not hold `url` (every user can read a command line): it
// names a page readable by this user alone that sends the browser on, removed at the end.
bool startBrowser(const std::string& url);

}  // namespace kuv
