// The server's socket calls on Windows: select before each read and write (a set of sockets
// there, with no bound on the socket's value), a hang-up that a waiting read notices, and an
// address no second program may share.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <mutex>
#include <set>

#include "host/connection.h"

namespace kuv {
namespace {

// The sockets hung up and not yet closed. Wine's select does not wake for a shutdown of the
// socket's own end, so a read waits in slices and looks here between them.
struct HungUp {
  std::mutex mutex;
  std::set<SocketHandle> sockets;
};
HungUp& hungUp() {
  static HungUp hung;
  return hung;
}
bool isHungUp(SocketHandle socket) {
  const std::lock_guard lock(hungUp().mutex);
  return hungUp().sockets.contains(socket);
}
// Before the handle is closed: Windows may give its value to the next socket.
void forget(SocketHandle socket) {
  const std::lock_guard lock(hungUp().mutex);
  hungUp().sockets.erase(socket);
}

// False when the socket is not ready within `milliseconds`, or has been hung up.
bool waitFor(SocketHandle socket, bool forWriting, int milliseconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    const long slice = std::clamp<long>(static_cast<long>(left.count()), 0, 50);
    fd_set watched;
    FD_ZERO(&watched);
    FD_SET(static_cast<SOCKET>(socket), &watched);
    timeval wait{.tv_sec = 0, .tv_usec = slice * 1000};
    // The first argument is ignored on Windows.
    const int ready = forWriting ? select(0, nullptr, &watched, nullptr, &wait)
                                 : select(0, &watched, nullptr, nullptr, &wait);
    if (ready != 0 || isHungUp(socket) || slice == 0) {
      return ready > 0;
    }
  }
}

}  // namespace

ReceivedBytes receiveWithin(SocketHandle socket, char* buffer, std::size_t size, int milliseconds) {
  if (!waitFor(socket, false, milliseconds)) {
    return {.outcome = isHungUp(socket) ? Received::kClosed : Received::kTimedOut};
  }
  const int count = recv(static_cast<SOCKET>(socket), buffer,
                         static_cast<int>(size < INT_MAX ? size : INT_MAX), 0);
  if (count <= 0) {
    return {.outcome = Received::kClosed};
  }
  return {.outcome = Received::kBytes, .count = static_cast<std::size_t>(count)};
}

// No signal comes of a vanished peer here: send just fails.
bool sendAll(SocketHandle socket, std::string_view bytes, int milliseconds) {
  while (!bytes.empty()) {
    if (!waitFor(socket, true, milliseconds)) {
      return false;
    }
    const std::size_t part = bytes.size() < INT_MAX ? bytes.size() : INT_MAX;
    const int count = send(static_cast<SOCKET>(socket), bytes.data(), static_cast<int>(part), 0);
    if (count <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

void sendWithoutDelay(SocketHandle socket) {
  const BOOL yes = TRUE;
  setsockopt(static_cast<SOCKET>(socket), IPPROTO_TCP, TCP_NODELAY,
             reinterpret_cast<const char*>(&yes), sizeof yes);
}

void hangUp(SocketHandle socket) {
  {
    const std::lock_guard lock(hungUp().mutex);
    hungUp().sockets.insert(socket);
  }
  shutdown(static_cast<SOCKET>(socket), SD_BOTH);
}

void closeAfterAnswer(SocketHandle socket) {
  shutdown(static_cast<SOCKET>(socket), SD_SEND);
  std::array<char, 4096> dropped{};
  for (int part = 0; part < 64; ++part) {  // 256 KiB at most, 20 ms each
    if (!waitFor(socket, false, 20) || recv(static_cast<SOCKET>(socket), dropped.data(),
                                            static_cast<int>(dropped.size()), 0) <= 0) {
      break;
    }
  }
  forget(socket);
  closesocket(static_cast<SOCKET>(socket));
}

void closeSocket(SocketHandle socket) {
  forget(socket);
  closesocket(static_cast<SOCKET>(socket));
}

// SO_REUSEADDR would let a second program take over a port that is being listened on here,
// so the address is held exclusively instead, at a cost: a studio started again on the same
// port may have to wait until the old connections have lingered out.
void allowRebinding(SocketHandle socket) {
  const BOOL yes = TRUE;
  setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
             reinterpret_cast<const char*>(&yes), sizeof yes);
}

}  // namespace kuv
