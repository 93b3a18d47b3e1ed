// The socket calls of the studio's server that its HTTP library does not make the way the
// server needs them: reads that wait no longer than a deadline, one whole write per answer,
// a hang-up that wakes a waiting reader, and a listening socket no second program may share.
// connection_posix.cc answers on POSIX hosts, connection_windows.cc on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kuv {

// A socket as the host names it: a descriptor on POSIX, a SOCKET (a pointer-sized handle that
// an int would cut) on Windows. kNoSocket stands for none.
#ifdef _WIN32
using SocketHandle = std::uintptr_t;
inline constexpr SocketHandle kNoSocket = ~SocketHandle{0};
#else
using SocketHandle = int;
inline constexpr SocketHandle kNoSocket = -1;
#endif

enum class Received { kBytes, kClosed, kTimedOut };

struct ReceivedBytes {
  Received outcome = Received::kClosed;
  std::size_t count = 0;  // bytes read, for kBytes
};

// Waits at most `milliseconds` for bytes on `socket`, then reads up to `size` of them.
ReceivedBytes receiveWithin(SocketHandle socket, char* buffer, std::size_t size, int milliseconds);

// Writes all of `bytes`, waiting at most `milliseconds` for each part; false when the peer is
// gone or takes no more.
bool sendAll(SocketHandle socket, std::string_view bytes, int milliseconds);

// Sends each write at once instead of holding it back for the peer's delayed acknowledgement.
void sendWithoutDelay(SocketHandle socket);

// Ends the traffic of `socket` both ways, so that a receiveWithin waiting on it returns at once;
// the socket stays open until its owner closes it.
void hangUp(SocketHandle socket);

// Closes `socket` after its last answer: the peer is told that no more comes, and what it
// still sends is read and dropped for a moment, so that its host does not discard the answer
// on a reset before the peer has read it.
void closeAfterAnswer(SocketHandle socket);

// Closes `socket`.
void closeSocket(SocketHandle socket);

// Lets a listening socket bind a port whose old connections linger, but never one that a
// listening socket of another program holds.
void allowRebinding(SocketHandle socket);

}  // namespace kuv
