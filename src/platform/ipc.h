#pragma once
// Page-to-shell requests and their answers.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

namespace quillo::platform {

// One command invocation. `window` and `origin` come from the engine (which web
// view sent it, and the URL that view shows now), never from the message itself.
struct InvokeRequest {
  std::string window;
  std::string origin;
  std::string cmd;
  nlohmann::json args = nlohmann::json::object();
};

struct Reply {
  bool ok = false;
  nlohmann::json value;  // when ok
  std::string error;     // when not ok

  static Reply success(nlohmann::json value) { return {true, std::move(value), {}}; }
  static Reply failure(std::string error) { return {false, nullptr, std::move(error)}; }
  // {"ok":true,"value":...} or {"ok":false,"error":"..."}: the page bridge's envelope.
  nlohmann::json to_envelope() const;
};

// Answers one request exactly once, from any thread. A responder dropped without
// an answer rejects the request, so a page never waits forever.
class Responder {
 public:
  using Sink = std::function<void(Reply)>;
  explicit Responder(Sink sink);

  void resolve(nlohmann::json value) const { answer(Reply::success(std::move(value))); }
  void reject(std::string error) const { answer(Reply::failure(std::move(error))); }
  void answer(Reply reply) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quillo::platform
