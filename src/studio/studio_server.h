// The studio's HTTP side: the page and its JSON interface on the loopback address only. Every
// request must carry the token and name the loopback address and port in its Host header (so a
// page of another site can neither read nor drive it, even through a rebound DNS name); bodies
// are limited in size; a request the engine refuses gets a 4xx answer and the server goes on.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace kuv::studio {

struct Studio;

constexpr std::size_t kBodyLimit = std::size_t{64} * 1024;  // larger bodies get 413

// 128 random bits from the host's random source, as 32 lower-case hex digits.
std::string makeToken();

// The body of a render answer: the length of `meta` as 4 bytes little-endian, `meta` (JSON),
// then the pixels after and, when asked for, before (RGB bytes each).
std::string framedRender(const std::string& meta, const std::string& after,
                         const std::string& before);

class StudioServer {
 public:
  StudioServer(Studio& studio, std::string token);
  ~StudioServer();
  StudioServer(const StudioServer&) = delete;
  StudioServer& operator=(const StudioServer&) = delete;

  // Binds 127.0.0.1 to `port` (0: a free one) and returns the port bound, or -1.
  int bind(int port);
  // Answers requests until stop() is called; false when the socket failed.
  bool serve();
  // Ends serve() from any thread, also one asked for just before serve() begins; requests
  // being answered are finished first. Call it only once serve() is sure to be called.
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kuv::studio
