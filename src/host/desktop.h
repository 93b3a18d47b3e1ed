// What kuv-studio asks of the desktop it runs on: the signals that end it, and a browser.
// desktop_posix.cc answers on POSIX hosts, desktop_windows.cc on Windows.
#pragma once

#include <functional>
#include <string>

namespace kuv {

// Holds back SIGINT, SIGTERM, SIGHUP and SIGQUIT in this thread and in every thread it starts
// afterwards, so that only waitForEndSignal takes them (Windows: Ctrl-C, Ctrl-Break and the
// console window closed, a logoff or a shutdown). Call it before any other thread is started.
void holdEndSignals();

// Waits until one of those signals arrives, or endSignalWait is called.
void waitForEndSignal();

// Ends a waitForEndSignal, from any thread. Call it once serving has ended: on Windows a
// closed console window ends the process only then (or after 4.5 s), not halfway through
// a change.
void endSignalWait();

// Starts the desktop's browser on `url` without waiting for it, its helper's own output
// silenced. `failed` is called (from another thread, at most once) when no browser could be
// started: the helper is missing, or it ends with a failure within a few seconds (Windows:
// the shell finds no program for a page). The
// browser's command line does not hold `url` (every user can read a command line): it names a
// page readable by this user alone that sends the browser on, removed at the end.
void startBrowser(const std::string& url, std::function<void()> failed);

}  // namespace kuv
