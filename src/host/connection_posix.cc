// The server's socket calls on POSIX hosts: poll before each read and write, MSG_NOSIGNAL so
// that a vanished peer is an answer and not a SIGPIPE.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "host/connection.h"

namespace kuv {
namespace {

// False when `events` did not come within `milliseconds` (a signal's interruption waits on).
bool waitFor(SocketHandle socket, short events, int milliseconds) {
  pollfd watched{.fd = socket, .events = events, .revents = 0};
  int ready = 0;
  do {
    ready = poll(&watched, 1, milliseconds);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

}  // namespace

ReceivedBytes receiveWithin(SocketHandle socket, char* buffer, std::size_t size, int milliseconds) {
  if (!waitFor(socket, POLLIN, milliseconds)) {
    return {.outcome = Received::kTimedOut};
  }
  ssize_t count = 0;
  do {
    count = recv(socket, buffer, size, 0);
  } while (count < 0 && errno == EINTR);
  if (count <= 0) {
    return {.outcome = Received::kClosed};
  }
  return {.outcome = Received::kBytes, .count = static_cast<std::size_t>(count)};
}

bool sendAll(SocketHandle socket, std::string_view bytes, int milliseconds) {
  while (!bytes.empty()) {
    if (!waitFor(socket, POLLOUT, milliseconds)) {
      return false;
    }
    const ssize_t count = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

void sendWithoutDelay(SocketHandle socket) {
  const int yes = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

void hangUp(SocketHandle socket) {
  shutdown(socket, SHUT_RDWR);
}

void closeAfterAnswer(SocketHandle socket) {
  shutdown(socket, SHUT_WR);
  std::array<char, 4096> dropped{};
  for (int part = 0; part < 64; ++part) {  // 256 KiB at most, 20 ms each
    if (!waitFor(socket, POLLIN, 20) || recv(socket, dropped.data(), dropped.size(), 0) <= 0) {
      break;
    }
  }
  close(socket);
}

void closeSocket(SocketHandle socket) {
  close(socket);
}

void allowRebinding(SocketHandle socket) {
  const int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace kuv
