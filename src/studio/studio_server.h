// The studio's HTTP side: the page and its JSON interface on 127.0.0.1 only.
// - Every request names 127.0.0.1 and the port in its Host header (a page reached through a
//   rebound DNS name, or through "localhost", which another user may answer on [::1], is
//   refused).
// - The interface (/api/) wants the token in an X-Kuv-Token header, which only the studio's
//   own page can set; a cookie or an address would reach other servers on 127.0.0.1 too.
// - A request the browser marks as from another site, and a change (any method but GET) whose
//   Origin is not the studio's own or whose body is not application/json, is refused: a page on
//   another port of 127.0.0.1 is the same site, but not the same origin.
// - Each request is read whole, within the bounds of request_head.h and a deadline, before it
//   is routed; a request the engine refuses gets a 4xx answer and the server goes on.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "studio/request_head.h"

namespace kuv::studio {

struct Studio;

// How long and how many. The defaults serve a person's browser; tests shorten the times.
struct ServerLimits {
  int requestMilliseconds = 5000;  // from a request's first byte to its last, else 408
  int idleMilliseconds = 5000;     // for the next request on a kept connection
  int writeMilliseconds = 10000;   // for each part of an answer the client takes in
  // Connections open at once. All clients come from 127.0.0.1, so this is per client too; a
  // new connection past it closes the one that has waited longest for its request.
  std::size_t connections = 32;
};

// 128 random bits from the host's random source, as 32 lower-case hex digits.
std::string makeToken();

// The body of a render answer: the length of `meta` as 4 bytes little-endian, `meta` (JSON),
// then the pixels after and, when asked for, before (RGB bytes each).
std::string framedRender(const std::string& meta, const std::string& after,
                         const std::string& before);

class StudioServer {
 public:
  StudioServer(Studio& studio, std::string token, ServerLimits limits = {});
  ~StudioServer();
  StudioServer(const StudioServer&) = delete;
  StudioServer& operator=(const StudioServer&) = delete;

  // Binds 127.0.0.1 to `port` (0: a free one) and returns the port bound, or -1 (also when
  // another program listens on it).
  int bind(int port);
  // Answers the requests in `received` as one connection that sent them would be answered,
  // without a socket: the bytes written back, up to the first answer that closes.
  std::string answer(std::string_view received);
  // Answers requests until stop() is called; false when the socket failed.
  bool serve();
  // Ends serve() from any thread, also one asked for just before serve() begins: connections
  // waiting for a request are closed at once, requests being answered are finished first.
  // Call it only once serve() is sure to be called.
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kuv::studio
