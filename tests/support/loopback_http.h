#pragma once
// The pieces the test HTTP servers share, whether they speak plain HTTP or TLS: a
// listener on 127.0.0.1 that serves each connection on a thread of its own, a book
// of fixed routes that counts the requests, and reading a request head and writing
// a response over a connection's byte stream.
//
// A stream has `long read(char*, std::size_t)`: the bytes read, 0 when nothing has
// come yet, negative at the end; and `long write(const char*, std::size_t)`: the
// bytes written, 0 or negative when the connection is gone.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace quillo::testing {

// Listens on a free port of 127.0.0.1 from construction until stop(); each
// connection goes to `serve` on a thread of its own, which closes it.
class LoopbackListener {
 public:
  explicit LoopbackListener(std::function<void(int fd)> serve) : serve_(std::move(serve)) {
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
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::close(listener_);
      throw std::runtime_error("bind or listen failed");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~LoopbackListener() { stop(); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int port() const { return port_; }
  bool stopping() const { return stopping_; }

  // Closes the listener (later connections are refused) and waits for the
  // connections being served.
  void stop() {
    if (stopping_.exchange(true)) return;
    acceptor_.join();
    ::close(listener_);
    while (active_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // Sleeps in small steps so that stop() is never held up for long; false once stopping.
  bool pause(std::chrono::milliseconds duration) const {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
      if (stopping_) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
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
        serve_(client);
        --active_;
      }).detach();
    }
  }

  std::function<void(int fd)> serve_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::atomic<int> active_{0};  // connections being served
};

// The routes of a test server, by path, and what was asked of it.
template <class Route>
class RouteBook {
 public:
  void route(std::string path, Route route) {
    std::lock_guard lock(mutex_);
    routes_[std::move(path)] = std::move(route);
  }

  // Requests received for a target (the query included, as the client sent it).
  int requests(const std::string& target) const {
    std::lock_guard lock(mutex_);
    const auto it = requests_.find(target);
    return it == requests_.end() ? 0 : it->second;
  }

  // The head of the last request received for a target.
  std::string last_request(const std::string& target) const {
    std::lock_guard lock(mutex_);
    const auto it = last_requests_.find(target);
    return it == last_requests_.end() ? std::string() : it->second;
  }

  // Every target asked for so far.
  std::vector<std::string> targets() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> seen;
    for (const auto& [target, count] : requests_) seen.push_back(target);
    return seen;
  }

 protected:
  // Counts the request and keeps its head; answers with the route for its target,
  // else for its path without the query, else `not_found`. Nothing when the request
  // has no request line.
  std::optional<Route> answer(const std::string& request, Route not_found) {
    const auto first_space = request.find(' ');
    const auto second_space = request.find(' ', first_space + 1);
    if (first_space == std::string::npos || second_space == std::string::npos) return std::nullopt;
    const std::string target = request.substr(first_space + 1, second_space - first_space - 1);
    const auto head_end = request.find("\r\n\r\n");
    std::lock_guard lock(mutex_);
    ++requests_[target];
    last_requests_[target] = head_end == std::string::npos ? request : request.substr(0, head_end + 4);
    if (auto it = routes_.find(target); it != routes_.end()) return it->second;
    if (auto bare = routes_.find(target.substr(0, target.find('?'))); bare != routes_.end()) return bare->second;
    return not_found;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::map<std::string, int> requests_;
  std::map<std::string, std::string> last_requests_;
};

// Reads until the end of a request head, 64 KiB or the end of the stream. Stops at
// the first bytes when they open a TLS handshake record, which no HTTP request does.
template <class Stream>
std::string read_request_head(Stream& stream) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 &&
         (request.empty() || request[0] != '\x16')) {
    const long n = stream.read(buffer, sizeof buffer);
    if (n < 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  return request;
}

template <class Stream>
bool write_all(Stream& stream, std::string_view data) {
  while (!data.empty()) {
    const long n = stream.write(data.data(), data.size());
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A response head that closes the connection after the body; no Content-Length
// without `content_length`.
inline std::string response_head(int status, const std::vector<std::pair<std::string, std::string>>& headers,
                                 const std::optional<std::string>& content_length) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  if (content_length) head += "Content-Length: " + *content_length + "\r\n";
  head += "Connection: close\r\n\r\n";
  return head;
}

}  // namespace quillo::testing
