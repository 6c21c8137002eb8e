#pragma once
// An HTTPS/1.1 server on 127.0.0.1 for the updater tests, on OpenSSL, with a
// certificate authority made at test time by the openssl command-line tool. Each
// route answers with a fixed status, headers and body; the body can go out in
// pieces, stall, or break off. Every connection is closed after one response.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace quillo::testing {

// Runs a program with its arguments (no shell); its exit code, output to `log`.
inline int run_program(const std::vector<std::string>& argv, const std::filesystem::path& log) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A certificate authority and a server certificate for 127.0.0.1 and localhost,
// made once per test program in a folder of its own.
class TestAuthority {
 public:
  static const TestAuthority& get() {
    static const TestAuthority authority;
    return authority;
  }
  std::filesystem::path ca_file() const { return dir_.path() / "ca.pem"; }
  std::filesystem::path cert_file() const { return dir_.path() / "server.pem"; }
  std::filesystem::path key_file() const { return dir_.path() / "server.key"; }

 private:
  TestAuthority() {
    const auto d = dir_.path();
    const auto log = d / "openssl.log";
    std::ofstream(d / "server.ext") << "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
                                       "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n";
    const std::vector<std::vector<std::string>> steps = {
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
         (d / "ca.key").string(), "-out", ca_file().string(), "-days", "2", "-subj", "/CN=quillo updater test CA",
         "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
        {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
         key_file().string(), "-out", (d / "server.csr").string(), "-subj", "/CN=127.0.0.1"},
        {"openssl", "x509", "-req", "-in", (d / "server.csr").string(), "-CA", ca_file().string(), "-CAkey",
         (d / "ca.key").string(), "-CAcreateserial", "-out", cert_file().string(), "-days", "2", "-extfile",
         (d / "server.ext").string()},
    };
    for (const auto& step : steps)
      if (run_program(step, log) != 0) throw std::runtime_error("openssl failed: " + file_text(log));
  }
  TempDir dir_;
};

struct TlsRoute {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::string> pieces;  // the body, written piece by piece
  std::chrono::milliseconds pause{0};  // before each piece after the first
  // The Content-Length value; by default the body's length. send_length false: none.
  std::optional<std::string> content_length;
  bool send_length = true;
  // Announces more than it sends, then drops the connection.
  bool cut_off = false;
  std::chrono::milliseconds stall_after_headers{0};
};

class TlsServer {
 public:
  explicit TlsServer(const TestAuthority& authority = TestAuthority::get()) {
    ::signal(SIGPIPE, SIG_IGN);
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, authority.cert_file().c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx_, authority.key_file().c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("cannot load the test certificate");
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("bind or listen failed");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~TlsServer() {
    stop();
    SSL_CTX_free(ctx_);
  }
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  void route(std::string path, TlsRoute route) {
    std::lock_guard lock(mutex_);
    routes_[std::move(path)] = std::move(route);
  }
  std::string url(std::string_view path) const { return "https://127.0.0.1:" + std::to_string(port_) + std::string(path); }
  int port() const { return port_; }

  int requests(const std::string& target) const {
    std::lock_guard lock(mutex_);
    const auto it = requests_.find(target);
    return it == requests_.end() ? 0 : it->second;
  }
  // The head of the last request for a target (path and query as sent).
  std::string last_request(const std::string& target) const {
    std::lock_guard lock(mutex_);
    const auto it = last_requests_.find(target);
    return it == last_requests_.end() ? std::string() : it->second;
  }
  std::vector<std::string> targets() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> seen;
    for (const auto& [target, count] : requests_) seen.push_back(target);
    return seen;
  }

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

  bool pause(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
      if (stopping_) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  static bool write_all(SSL* ssl, std::string_view data) {
    while (!data.empty()) {
      const int n = SSL_write(ssl, data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  void serve(int fd) {
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd);
    bool clean = false;
    if (SSL_accept(ssl) == 1) clean = respond(ssl);
    if (clean) SSL_shutdown(ssl);
    SSL_free(ssl);
    ::close(fd);
  }

  // False when the connection is to be dropped without a TLS close.
  bool respond(SSL* ssl) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      const int n = SSL_read(ssl, buffer, sizeof buffer);
      if (n <= 0) return false;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    const auto first = request.find(' ');
    const auto second = request.find(' ', first + 1);
    if (first == std::string::npos || second == std::string::npos) return false;
    const std::string target = request.substr(first + 1, second - first - 1);
    TlsRoute route{404, {{"Content-Type", "text/plain"}}, {"not found"}};
    {
      std::lock_guard lock(mutex_);
      ++requests_[target];
      last_requests_[target] = request.substr(0, request.find("\r\n\r\n") + 4);
      if (auto it = routes_.find(target); it != routes_.end())
        route = it->second;
      else if (auto bare = routes_.find(target.substr(0, target.find('?'))); bare != routes_.end())
        route = bare->second;
    }
    const std::size_t total = std::accumulate(route.pieces.begin(), route.pieces.end(), std::size_t{0},
                                              [](std::size_t sum, const std::string& p) { return sum + p.size(); });
    std::string head = "HTTP/1.1 " + std::to_string(route.status) + " Status\r\n";
    for (const auto& [name, value] : route.headers) head += name + ": " + value + "\r\n";
    if (route.send_length)
      head += "Content-Length: " + route.content_length.value_or(std::to_string(total + (route.cut_off ? 1000 : 0))) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!write_all(ssl, head) || !pause(route.stall_after_headers)) return false;
    for (std::size_t i = 0; i < route.pieces.size(); ++i) {
      if (i > 0 && !pause(route.pause)) return false;
      if (!write_all(ssl, route.pieces[i])) return false;
    }
    return !route.cut_off;
  }

  SSL_CTX* ctx_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::map<std::string, TlsRoute> routes_;
  std::map<std::string, int> requests_;
  std::map<std::string, std::string> last_requests_;
  std::atomic<int> active_{0};
};

}  // namespace quillo::testing
