#pragma once
// Page-to-shell requests and their answers.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace quillo::platform {

// One command invocation. `window` and `origin` come from the engine (which web
// view sent it, and the URL that view shows now), never from the message itself.
struct InvokeRequest {
  std::string window;
  std::string origin;
  std::string cmd;
  nlohmann::json args = nlohmann::json::object();
  // Argument keys whose value the page sent in a form that a plain JSON object
  // cannot show (a member repeated inside it), with the reason decoding it fails.
  std::map<std::string, std::string> arg_defects;
};

// The largest request the shell reads. Requests carry commands and their arguments
// (uploads go from the page to the servers, never through the shell), so real ones
// are far smaller; the bound keeps a page from making the shell parse and hold a
// text of any size on its main thread.
inline constexpr std::size_t kMaxRequestBytes = std::size_t{16} << 20;
// "request is larger than 16777216 bytes"
std::string oversized_request_text();

// Parses a request body {"cmd": ..., "args": {...}} as the page sends it; the
// envelope members other than these two are ignored. Fails with a reason, and
// before parsing when the text is over kMaxRequestBytes.
Result<InvokeRequest> parse_invoke_message(std::string_view text);
// Records the duplicates of a strictly parsed request whose "args" member sits
// at the top of `duplicates`' paths.
void mark_argument_duplicates(InvokeRequest& request, const std::vector<std::vector<std::string>>& duplicates);

// Answers keep their members in the order the command wrote them.
struct Reply {
  bool ok = false;
  nlohmann::ordered_json value;  // when ok
  std::string error;             // when not ok

  static Reply success(nlohmann::ordered_json value) { return {true, std::move(value), {}}; }
  static Reply failure(std::string error) { return {false, nullptr, std::move(error)}; }
};

// Answers one request exactly once, from any thread. A responder dropped without
// an answer rejects the request, so a page never waits forever.
class Responder {
 public:
  using Sink = std::function<void(Reply)>;
  explicit Responder(Sink sink);

  void resolve(nlohmann::ordered_json value) const { answer(Reply::success(std::move(value))); }
  void reject(std::string error) const { answer(Reply::failure(std::move(error))); }
  void answer(Reply reply) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quillo::platform
