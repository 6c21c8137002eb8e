#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for download tests and benchmarks. Each
// route answers with a fixed status, headers and body, optionally after a stall
// or a little at a time; every connection is closed after one response. A TLS
// handshake is refused at once by closing the connection, so https requests to it
// fail quickly.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/loopback_http.h"

namespace quillo::testing {

struct LoopbackRoute {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds stall_before_headers{0};
  std::chrono::milliseconds stall_after_headers{0};  // headers sent, body held back
  bool send_length = true;                           // without it the body ends when the connection closes
  // The body in pieces of drip_bytes, each after drip_interval (0: all at once).
  std::size_t drip_bytes = 0;
  std::chrono::milliseconds drip_interval{0};
  // The body again and again, without a length, until the client hangs up.
  bool repeat_body = false;
};

class LoopbackServer : public RouteBook<LoopbackRoute> {
 public:
  LoopbackServer() = default;
  ~LoopbackServer() { stop(); }

  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(listener_.port()) + std::string(path);
  }

  // Closes the listener: later connections are refused.
  void stop() { listener_.stop(); }

 private:
  // A plain socket that gives up waiting for a request once the server stops.
  struct SocketStream {
    int fd;
    const LoopbackListener& listener;
    long read(char* buffer, std::size_t size) const {
      pollfd waiting{fd, POLLIN, 0};
      if (listener.stopping() || ::poll(&waiting, 1, 20) < 0) return -1;
      if (!(waiting.revents & POLLIN)) return 0;
      const ssize_t n = ::recv(fd, buffer, size, 0);
      return n > 0 ? n : -1;
    }
    long write(const char* data, std::size_t size) const { return ::send(fd, data, size, MSG_NOSIGNAL); }
  };

  void send_body(SocketStream& stream, const LoopbackRoute& route) {
    do {
      if (route.drip_bytes == 0) {
        if (!write_all(stream, route.body)) return;
        continue;
      }
      for (std::size_t at = 0; at < route.body.size(); at += route.drip_bytes)
        if (!listener_.pause(route.drip_interval) ||
            !write_all(stream, std::string_view(route.body).substr(at, route.drip_bytes)))
          return;
    } while (route.repeat_body && !listener_.stopping() && !route.body.empty());
  }

  void serve(int fd) {
    SocketStream stream{fd, listener_};
    const std::string request = read_request_head(stream);
    if (!request.empty() && request[0] == '\x16') return (void)::close(fd);  // a TLS ClientHello
    const auto route = answer(request, LoopbackRoute{404, {{"Content-Type", "text/plain"}}, "not found"});
    if (!route) return (void)::close(fd);
    const bool with_length = route->send_length && !route->repeat_body;
    const std::string head = response_head(
        route->status, route->headers, with_length ? std::optional(std::to_string(route->body.size())) : std::nullopt);
    if (listener_.pause(route->stall_before_headers) && write_all(stream, head) &&
        listener_.pause(route->stall_after_headers))
      send_body(stream, *route);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
  }

  LoopbackListener listener_{[this](int fd) { serve(fd); }};  // last: it serves from construction on
};

}  // namespace quillo::testing
