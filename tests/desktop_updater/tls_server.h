#pragma once
// An HTTPS/1.1 server on 127.0.0.1 for the updater tests, on OpenSSL, with a
// certificate authority made at test time by the openssl command-line tool. Each
// route answers with a fixed status, headers and body; the body can go out in
// pieces, stall, or break off. Every connection is closed after one response.
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/loopback_http.h"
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
        {"openssl",
         "req",
         "-x509",
         "-newkey",
         "ec",
         "-pkeyopt",
         "ec_paramgen_curve:P-256",
         "-nodes",
         "-keyout",
         (d / "ca.key").string(),
         "-out",
         ca_file().string(),
         "-days",
         "2",
         "-subj",
         "/CN=quillo updater test CA",
         "-addext",
         "basicConstraints=critical,CA:TRUE",
         "-addext",
         "keyUsage=critical,keyCertSign,cRLSign"},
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
  std::vector<std::string> pieces;     // the body, written piece by piece
  std::chrono::milliseconds pause{0};  // before each piece after the first
  // The Content-Length value; by default the body's length. send_length false: none.
  std::optional<std::string> content_length;
  bool send_length = true;
  // Announces more than it sends, then drops the connection.
  bool cut_off = false;
  std::chrono::milliseconds stall_after_headers{0};
};

class TlsServer : public RouteBook<TlsRoute> {
 public:
  explicit TlsServer(const TestAuthority& authority = TestAuthority::get()) : ctx_(load_context(authority)) {}
  ~TlsServer() { stop(); }

  std::string url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(listener_.port()) + std::string(path);
  }
  int port() const { return listener_.port(); }

  void stop() { listener_.stop(); }

 private:
  struct ContextFree {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
  };
  using Context = std::unique_ptr<SSL_CTX, ContextFree>;

  static Context load_context(const TestAuthority& authority) {
    ::signal(SIGPIPE, SIG_IGN);
    Context ctx(SSL_CTX_new(TLS_server_method()));
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx.get(), authority.cert_file().c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx.get(), authority.key_file().c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("cannot load the test certificate");
    return ctx;
  }

  struct TlsStream {
    SSL* ssl;
    long read(char* buffer, std::size_t size) const {
      const int n = SSL_read(ssl, buffer, static_cast<int>(size));
      return n > 0 ? n : -1;
    }
    long write(const char* data, std::size_t size) const {
      return SSL_write(ssl, data, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
    }
  };

  void serve(int fd) {
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    SSL* ssl = SSL_new(ctx_.get());
    SSL_set_fd(ssl, fd);
    bool clean = false;
    if (SSL_accept(ssl) == 1) clean = respond(ssl);
    if (clean) SSL_shutdown(ssl);
    SSL_free(ssl);
    ::close(fd);
  }

  // False when the connection is to be dropped without a TLS close.
  bool respond(SSL* ssl) {
    TlsStream stream{ssl};
    const std::string request = read_request_head(stream);
    if (request.find("\r\n\r\n") == std::string::npos) return false;
    const auto route = answer(request, TlsRoute{404, {{"Content-Type", "text/plain"}}, {"not found"}});
    if (!route) return false;
    const std::size_t total = std::accumulate(route->pieces.begin(), route->pieces.end(), std::size_t{0},
                                              [](std::size_t sum, const std::string& p) { return sum + p.size(); });
    std::optional<std::string> length;
    if (route->send_length)
      length = route->content_length.value_or(std::to_string(total + (route->cut_off ? 1000 : 0)));
    if (!write_all(stream, response_head(route->status, route->headers, length)) ||
        !listener_.pause(route->stall_after_headers))
      return false;
    for (std::size_t i = 0; i < route->pieces.size(); ++i) {
      if (i > 0 && !listener_.pause(route->pause)) return false;
      if (!write_all(stream, route->pieces[i])) return false;
    }
    return !route->cut_off;
  }

  Context ctx_;
  LoopbackListener listener_{[this](int fd) { serve(fd); }};  // last: it serves from construction on
};

}  // namespace quillo::testing
