// The front of the studio's HTTP server: each request is read off its connection whole and
// within the bounds of request_head.h and a deadline before the HTTP library sees any of it,
// each answer leaves in one write, the connections open at once stay within their bound, and a
// stop closes the ones waiting for a request at once.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "host/connection.h"
#include "studio/request_head.h"
#include "studio/studio_server.h"

namespace kuv::studio {

constexpr std::size_t kRequestsPerConnection = 1000;

// The headers every answer carries, the front's own refusals too.
const httplib::Headers& safetyHeaders();

// The answer to a request that a scan refused (408 for kIncomplete: too slow); it closes the
// connection.
std::string refusedAnswer(Scan scan);

// The HTTP library behind the front: it routes and answers, the front reads and writes.
class GuardedHttp : public httplib::Server {
 public:
  explicit GuardedHttp(const ServerLimits& limits);

  // Answers one whole request (`socket` is kNoSocket without a connection): the answer's
  // bytes, and whether the connection ends with it.
  std::pair<std::string, bool> answerOne(SocketHandle socket, std::string request, bool last);

  // Closes every connection that waits for a request, and keeps new ones from waiting.
  void stopWaiting();

 private:
  struct Open {
    SocketHandle socket;
    bool waiting;
    std::chrono::steady_clock::time_point since;
  };

  bool process_and_close_socket(socket_t socket) override;
  // The new connection's number, or nothing when it must be closed at once (the server stops,
  // or every open connection is busy answering).
  std::optional<std::uint64_t> enter(SocketHandle socket);
  bool markWaiting(std::uint64_t id, bool waiting);
  void leave(std::uint64_t id);
  // The request that comes next on `socket` after the bytes of `pending` (kept for the one
  // after it): whole, or the scan that refused it, kIncomplete when it was too slow; nothing
  // when the client went, or left its connection unused, before a request began.
  std::optional<TakenRequest> nextRequest(SocketHandle socket, std::string& pending, bool first);

  ServerLimits limits_;
  std::mutex mutex_;
  std::map<std::uint64_t, Open> open_;
  std::uint64_t next_ = 0;
  bool stopping_ = false;
};

}  // namespace kuv::studio
