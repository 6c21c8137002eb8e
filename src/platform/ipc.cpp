/*
 * Builds the page's reply envelope and lets a request's sink be called once: by the first answer,
 * or with a failure when the last copy of an unanswered responder goes away.
 */
#include "platform/ipc.h"

#include <atomic>

namespace quillo::platform {

nlohmann::json Reply::to_envelope() const {
  if (ok) return {{"ok", true}, {"value", value}};
  return {{"ok", false}, {"error", error}};
}

struct Responder::State {
  Sink sink;
  std::atomic<bool> answered{false};
  ~State() {
    if (!answered.exchange(true)) sink(Reply::failure("command was dropped without an answer"));
  }
};

Responder::Responder(Sink sink) : state_(std::make_shared<State>()) { state_->sink = std::move(sink); }

void Responder::answer(Reply reply) const {
  // The atomic exchange lets one thread through; later answers are dropped.
  if (state_->answered.exchange(true)) return;
  state_->sink(std::move(reply));
}

}  // namespace quillo::platform
