#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for download tests and benchmarks. Each
// route answers with a fixed status, headers and body, optionally after a stall
// or a little at a time; every connection is closed after one response. A TLS
// handshake is refused at once by closing the connection, so https requests to it
// fail quickly.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace quillo::testing {

struct LoopbackRoute {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds stall_before_headers{0};
  std::chrono::milliseconds stall_after_headers{0};  // headers sent, body held back
  bool send_length = true;  // without it the body ends when the connection closes
  // The body in pieces of drip_bytes, each after drip_interval (0: all at once).
  std::size_t drip_bytes = 0;
  std::chrono::milliseconds drip_interval{0};
  // The body again and again, without a length, until the client hangs up.
  bool repeat_body = false;
};

class LoopbackServer {
 public:
  LoopbackServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("socket failed");
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("bind or listen failed");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~LoopbackServer() { stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  void route(std::string path, LoopbackRoute route) {
    std::lock_guard lock(mutex_);
    routes_[std::move(path)] = std::move(route);
  }

  std::string url(std::string_view path) const { return "http://127.0.0.1:" + std::to_string(port_) + std::string(path); }

  // Requests received for a path (the query included, as the client sent it).
  int requests(const std::string& target) const {
    std::lock_guard lock(mutex_);
    const auto it = requests_.find(target);
    return it == requests_.end() ? 0 : it->second;
  }

  // The last request received for a target, head only.
  std::string last_request(const std::string& target) const {
    std::lock_guard lock(mutex_);
    const auto it = last_requests_.find(target);
    return it == last_requests_.end() ? std::string() : it->second;
  }

  // Closes the listener: later connections are refused.
  void stop() {
    if (stopping_.exchange(true)) return;
    acceptor_.join();
    ::close(listener_);
    while (active_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  void accept_loop() {
    while (!stopping_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 20) <= 0) continue;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      ++active_;
      std::thread([this, client] {
        serve(client);
        --active_;
      }).detach();
    }
  }

  // Sleeps in small steps so that stop() is never held up for long.
  bool pause(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
      if (stopping_) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  static bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
      const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  void send_body(int fd, const LoopbackRoute& route) {
    do {
      if (route.drip_bytes == 0) {
        if (!send_all(fd, route.body)) return;
        continue;
      }
      for (std::size_t at = 0; at < route.body.size(); at += route.drip_bytes)
        if (!pause(route.drip_interval) || !send_all(fd, std::string_view(route.body).substr(at, route.drip_bytes))) return;
    } while (route.repeat_body && !stopping_ && !route.body.empty());
  }

  void serve(int fd) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 &&
           (request.empty() || request[0] != '\x16')) {
      pollfd waiting{fd, POLLIN, 0};
      if (stopping_ || ::poll(&waiting, 1, 20) < 0) break;
      if (!(waiting.revents & POLLIN)) continue;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    if (!request.empty() && request[0] == '\x16') return (void)::close(fd);  // a TLS ClientHello
    const auto first_space = request.find(' ');
    const auto second_space = request.find(' ', first_space + 1);
    if (first_space == std::string::npos || second_space == std::string::npos) return (void)::close(fd);
    const std::string target = request.substr(first_space + 1, second_space - first_space - 1);
    LoopbackRoute route{404, {{"Content-Type", "text/plain"}}, "not found"};
    {
      std::lock_guard lock(mutex_);
      ++requests_[target];
      last_requests_[target] = request;
      if (auto it = routes_.find(target); it != routes_.end()) route = it->second;
      else if (auto bare = routes_.find(target.substr(0, target.find('?'))); bare != routes_.end()) route = bare->second;
    }
    std::string head = "HTTP/1.1 " + std::to_string(route.status) + " Status\r\n";
    for (const auto& [name, value] : route.headers) head += name + ": " + value + "\r\n";
    if (route.send_length && !route.repeat_body) head += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (pause(route.stall_before_headers) && send_all(fd, head) && pause(route.stall_after_headers)) send_body(fd, route);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::map<std::string, LoopbackRoute> routes_;
  std::map<std::string, int> requests_;
  std::map<std::string, std::string> last_requests_;
  std::atomic<int> active_{0};  // connections being served
};

}  // namespace quillo::testing
