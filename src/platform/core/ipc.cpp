/*
 * Turns request text into an InvokeRequest and guards the single reply to it. Parsing goes from
 * the cheap size check through strict JSON to the envelope checks, and each failure returns a
 * reason. Copies of a Responder share one State, whose atomic flag settles which answer reaches
 * the sink.
 */
#include "platform/core/ipc.h"

#include <atomic>

#include "common/strict_json.h"

namespace quillo::platform {

// The path {"args", "file", "name"} files "duplicate field `name`" under the key "file"; emplace
// keeps the first defect when one argument has several.
void mark_argument_duplicates(InvokeRequest& request, const std::vector<std::vector<std::string>>& duplicates) {
  for (const auto& path : duplicates) {
    if (path.size() < 2 || path[0] != "args") continue;
    request.arg_defects.emplace(path[1], "duplicate field `" + path.back() + "`");
  }
}

std::string oversized_request_text() { return "request is larger than " + std::to_string(kMaxRequestBytes) + " bytes"; }

Result<InvokeRequest> parse_invoke_message(std::string_view text) {
  if (text.size() > kMaxRequestBytes) return fail("invalid request: " + oversized_request_text());
  auto parsed = parse_json_strict(text);
  if (!parsed) return fail("invalid request: " + parsed.error());
  nlohmann::json& message = parsed->value;
  if (!message.is_object()) return fail("invalid request: expected a JSON object");
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return fail("invalid request: missing text member \"cmd\"");
  InvokeRequest request;
  request.cmd = cmd->get<std::string>();
  // A null `args` counts as absent, so the default empty object stays.
  if (auto args = message.find("args"); args != message.end() && !args->is_null()) {
    if (!args->is_object()) return fail("invalid request: `args` must be an object");
    request.args = std::move(*args);
  }
  mark_argument_duplicates(request, parsed->duplicates);
  return request;
}

struct Responder::State {
  Sink sink;
  std::atomic<bool> answered{false};
  ~State() {
    // Runs when the last Responder copy goes; the flag prevents a second reply.
    if (!answered.exchange(true)) sink(Reply::failure("command was dropped without an answer"));
  }
};

Responder::Responder(Sink sink) : state_(std::make_shared<State>()) { state_->sink = std::move(sink); }

void Responder::answer(Reply reply) const {
  if (state_->answered.exchange(true)) return;
  state_->sink(std::move(reply));
}

}  // namespace quillo::platform
