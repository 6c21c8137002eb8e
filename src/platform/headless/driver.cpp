#include "platform/headless/driver.h"

#include <string_view>

#include "common/base64.h"
#include "common/strict_json.h"
#include "platform/window_state_json.h"

namespace quillo::platform::headless {
namespace {

nlohmann::json error_message(const nlohmann::json& id, std::string text) {
  return {{"op", "error"}, {"id", id}, {"error", std::move(text)}};
}

// A required text member of a request, or an error.
Result<std::string> text_member(const nlohmann::json& request, const char* key) {
  auto found = request.find(key);
  if (found == request.end() || !found->is_string()) return fail(std::string("missing text member \"") + key + "\"");
  return found->get<std::string>();
}

}  // namespace

Driver::~Driver() {
  // The reader blocks in a read of stdin; the process is ending, so let it go.
  if (reader_.joinable()) reader_.detach();
}

void Driver::start(HeadlessBackend& backend, std::FILE* in) {
  reader_ = std::thread([this, &backend, in] {
    std::string line;
    for (int c; (c = std::fgetc(in)) != EOF;) {
      if (c != '\n') {
        line.push_back(static_cast<char>(c));
        continue;
      }
      backend.loop().post([this, &backend, request = std::move(line)] { handle_line(backend, request); });
      line.clear();
    }
    if (!line.empty())
      backend.loop().post([this, &backend, request = std::move(line)] { handle_line(backend, request); });
    // End of input ends the process as closing its last window would.
    backend.loop().post([&backend] { backend.close_all_windows(); });
  });
}

void Driver::handle_line(HeadlessBackend& backend, const std::string& line) {
  if (line.find_first_not_of(" \t\r") == std::string::npos) return;
  auto parsed = parse_json_strict(line);
  if (!parsed || !parsed->value.is_object()) return write(error_message(nullptr, "request is not a JSON object"));
  const nlohmann::json& request = parsed->value;
  const nlohmann::json id = request.value("id", nlohmann::json());
  const auto op = text_member(request, "op");
  if (!op) return write(error_message(id, op.error()));

  if (*op == "invoke") {
    InvokeRequest invoke;
    for (auto [key, slot] : {std::pair{"window", &invoke.window}, {"origin", &invoke.origin}, {"cmd", &invoke.cmd}}) {
      auto value = text_member(request, key);
      if (!value) return write(error_message(id, value.error()));
      *slot = std::move(*value);
    }
    if (auto args = request.find("args"); args != request.end() && !args->is_null()) {
      if (!args->is_object()) return write(error_message(id, "member \"args\" must be an object"));
      invoke.args = *args;
    }
    mark_argument_duplicates(invoke, parsed->duplicates);
    auto& loop = backend.loop();
    Responder responder([this, &loop, id](Reply reply) {
      loop.post([this, id, reply = std::move(reply)] {
        nlohmann::json message = {{"op", "reply"}, {"id", id}, {"ok", reply.ok}};
        if (reply.ok)
          message["value"] = reply.value;
        else
          message["error"] = reply.error;
        write(message);
      });
    });
    return backend.invoke(std::move(invoke), std::move(responder));
  }

  if (*op == "asset") {
    auto path = text_member(request, "path");
    if (!path) return write(error_message(id, path.error()));
    auto asset = backend.asset(*path);
    if (!asset) return write({{"op", "asset"}, {"id", id}, {"status", 404}});
    return write({{"op", "asset"}, {"id", id}, {"status", 200}, {"mime", asset->mime}, {"base64", base64_encode(asset->bytes)}});
  }

  write(error_message(id, "unknown op `" + *op + "`"));
}

void Driver::exiting(int code) { write({{"op", "exit"}, {"code", code}}); }

void Driver::window_changed(const WindowState& state, bool closed) {
  nlohmann::json message = to_json(state);
  message["op"] = "window";
  message["closed"] = closed;
  write(message);
}

void Driver::delivered(const std::string& label, const nlohmann::json& message) {
  const auto kind = message.value("kind", std::string());
  if (kind == "event") {
    write({{"op", "event"}, {"window", label}, {"event", message.value("event", "")}, {"payload", message.value("payload", nlohmann::json())}});
  } else if (kind == "channel") {
    write({{"op", "channel"}, {"window", label}, {"id", message.value("id", 0LL)}, {"message", message.value("message", nlohmann::json())}});
  }
}

void Driver::ready() { write({{"op", "ready"}}); }

void Driver::write(const nlohmann::json& message) {
  // Replacement keeps one bad byte in a page's text from killing the protocol.
  const std::string line = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::lock_guard lock(write_mutex_);
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

}  // namespace quillo::platform::headless
