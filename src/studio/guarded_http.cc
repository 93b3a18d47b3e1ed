// The front: one thread per connection, reads bounded by request_head.h and a deadline, the
// library fed the bytes of a whole request and its answer gathered for one write.
#include "studio/guarded_http.h"

#include <algorithm>
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "host/connection.h"

namespace kuv::studio {
namespace {

// The bytes of one request as received, and the answer written back, for the HTTP library's
// reader and writer: the library never waits on the socket itself.
class HeldStream : public httplib::Stream {
 public:
  HeldStream(SocketHandle socket, std::string request)
      : socket_(socket), request_(std::move(request)) {}

  bool is_readable() const override { return true; }
  bool is_writable() const override { return true; }
  ssize_t read(char* into, std::size_t size) override {
    const std::size_t count = std::min(size, request_.size() - read_);
    request_.copy(into, count, read_);
    read_ += count;
    return static_cast<ssize_t>(count);
  }
  ssize_t write(const char* bytes, std::size_t size) override {
    answer_.append(bytes, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 0;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 0;
  }
  socket_t socket() const override { return socket_; }

  const std::string& answer() const { return answer_; }

 private:
  SocketHandle socket_;
  std::string request_;
  std::size_t read_ = 0;
  std::string answer_;
};

// One thread per connection, so that a slow client holds only its own; the connection bound
// keeps their number small. Ended threads are joined as new ones start.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> job) override {
    const std::lock_guard lock(mutex_);
    for (const std::thread::id ended : ended_) {
      const auto found = threads_.find(ended);
      found->second.join();
      threads_.erase(found);
    }
    ended_.clear();
    std::thread thread([this, job = std::move(job)] {
      job();
      const std::lock_guard end(mutex_);
      ended_.push_back(std::this_thread::get_id());
    });
    threads_.emplace(thread.get_id(), std::move(thread));
  }
  void shutdown() override {
    std::map<std::thread::id, std::thread> running;
    {
      const std::lock_guard lock(mutex_);
      running = std::move(threads_);
      ended_.clear();
    }
    for (auto& [id, thread] : running) {
      thread.join();
    }
  }

 private:
  std::mutex mutex_;
  std::map<std::thread::id, std::thread> threads_;
  std::vector<std::thread::id> ended_;
};

}  // namespace

const httplib::Headers& safetyHeaders() {
  static const httplib::Headers headers = {
      {"Cache-Control", "no-store"},
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "DENY"},
      {"Referrer-Policy", "no-referrer"},
      {"Content-Security-Policy",
       "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'; base-uri 'none'; "
       "form-action 'none'"}};
  return headers;
}

std::string refusedAnswer(Scan scan) {
  struct Refusal {
    Scan scan;
    int status;
    const char* reason;
    const char* message;
  };
  static const std::array<Refusal, 5> refusals = {{
      {Scan::kIncomplete, 408, "Request Timeout", "the request did not come whole in time"},
      {Scan::kHeadTooLarge, 431, "Request Header Fields Too Large",
       "the request head is larger than 16 KiB or has more than 100 lines"},
      {Scan::kBodyTooLarge, 413, "Payload Too Large", "the request body is larger than 64 KiB"},
      {Scan::kMalformed, 400, "Bad Request", "the request could not be read"},
      {Scan::kUnsupported, 501, "Not Implemented", "a body may come whole or chunked only"},
  }};
  const Refusal* refusal = &refusals[3];
  for (const Refusal& candidate : refusals) {
    if (candidate.scan == scan) {
      refusal = &candidate;
    }
  }
  const std::string body = nlohmann::json({{"error", refusal->message}}).dump();
  std::string answer =
      "HTTP/1.1 " + std::to_string(refusal->status) + " " + refusal->reason + "\r\n";
  for (const auto& [name, value] : safetyHeaders()) {
    answer.append(name).append(": ").append(value).append("\r\n");
  }
  return answer +
         "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

GuardedHttp::GuardedHttp(const ServerLimits& limits) : limits_(limits) {
  new_task_queue = [] { return new ConnectionThreads; };
  set_socket_options(allowRebinding);
  set_keep_alive_timeout(std::max(1, limits.idleMilliseconds / 1000));
}

std::pair<std::string, bool> GuardedHttp::answerOne(SocketHandle socket, std::string request,
                                                    bool last) {
  HeldStream stream(socket, std::move(request));
  bool closed = false;
  if (!process_request(stream, last, closed, nullptr)) {
    closed = true;
  }
  return {stream.answer(), closed || last};
}

void GuardedHttp::stopWaiting() {
  const std::lock_guard lock(mutex_);
  stopping_ = true;
  for (auto& [id, open] : open_) {
    if (open.waiting) {
      hangUp(open.socket);
    }
  }
}

std::optional<std::uint64_t> GuardedHttp::enter(SocketHandle socket) {
  const std::lock_guard lock(mutex_);
  if (stopping_) {
    return std::nullopt;
  }
  if (open_.size() >= limits_.connections) {
    auto oldest = open_.end();
    for (auto at = open_.begin(); at != open_.end(); ++at) {
      if (at->second.waiting &&
          (oldest == open_.end() || at->second.since < oldest->second.since)) {
        oldest = at;
      }
    }
    if (oldest == open_.end()) {
      return std::nullopt;
    }
    hangUp(oldest->second.socket);
    oldest->second.waiting = false;
  }
  const std::uint64_t id = next_++;
  open_[id] = {.socket = socket, .waiting = true, .since = std::chrono::steady_clock::now()};
  return id;
}

bool GuardedHttp::markWaiting(std::uint64_t id, bool waiting) {
  const std::lock_guard lock(mutex_);
  Open& open = open_[id];
  open.waiting = waiting;
  open.since = std::chrono::steady_clock::now();
  return !stopping_;
}

void GuardedHttp::leave(std::uint64_t id) {
  const std::lock_guard lock(mutex_);
  open_.erase(id);
}

std::optional<TakenRequest> GuardedHttp::nextRequest(SocketHandle socket, std::string& pending,
                                                     bool first) {
  using Clock = std::chrono::steady_clock;
  std::array<char, 16384> buffer{};
  Clock::time_point deadline =
      Clock::now() +
      std::chrono::milliseconds(first ? limits_.requestMilliseconds : limits_.idleMilliseconds);
  bool started = !pending.empty();
  if (started) {
    deadline = Clock::now() + std::chrono::milliseconds(limits_.requestMilliseconds);
  }
  for (;;) {
    if (started) {
      TakenRequest taken = takeRequest(pending);
      if (taken.scan != Scan::kIncomplete) {
        pending.erase(0, taken.consumed);
        return taken;
      }
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const ReceivedBytes received =
        left.count() > 0
            ? receiveWithin(socket, buffer.data(), buffer.size(), static_cast<int>(left.count()))
            : ReceivedBytes{.outcome = Received::kTimedOut};
    if (received.outcome != Received::kBytes) {
      if (started && received.outcome == Received::kTimedOut) {
        return TakenRequest{.scan = Scan::kIncomplete, .consumed = 0, .request = {}};
      }
      return std::nullopt;
    }
    if (!started) {
      started = true;
      deadline = Clock::now() + std::chrono::milliseconds(limits_.requestMilliseconds);
    }
    pending.append(buffer.data(), received.count);
  }
}

bool GuardedHttp::process_and_close_socket(socket_t socket) {
  if (const std::optional<std::uint64_t> entered = enter(socket)) {
    const std::uint64_t id = *entered;
    sendWithoutDelay(socket);
    std::string pending;
    for (std::size_t count = 0; count < kRequestsPerConnection; ++count) {
      if (!markWaiting(id, true)) {
        break;
      }
      std::optional<TakenRequest> taken = nextRequest(socket, pending, count == 0);
      markWaiting(id, false);
      if (!taken) {
        break;
      }
      if (taken->scan != Scan::kComplete) {
        sendAll(socket, refusedAnswer(taken->scan), limits_.writeMilliseconds);
        leave(id);
        closeAfterAnswer(socket);
        return true;
      }
      const auto [answer, closed] =
          answerOne(socket, std::move(taken->request), count + 1 == kRequestsPerConnection);
      if (!sendAll(socket, answer, limits_.writeMilliseconds) || closed) {
        break;
      }
    }
    leave(id);
  }
  hangUp(socket);
  closeSocket(socket);
  return true;
}

}  // namespace kuv::studio
