/*
 * Drives a headless backend over a line protocol: each input line holds one JSON request, and each
 * answer or event goes out as one JSON line tagged by "op". Input is read on the backend's loop,
 * gathered into lines in line_ and oversized_, parsed strictly and then dispatched by "op" to the
 * backend. An answer carries the request's "id", because an invoke is answered later, through the
 * loop, and other messages can come in between. The notification methods turn backend changes into
 * messages of their own, and everything written passes through one locked function.
 */
#include "platform/headless/driver.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "common/base64.h"
#include "common/strict_json.h"
#include "platform/core/window_state_json.h"

namespace quillo::platform::headless {
namespace {

nlohmann::json error_message(const nlohmann::json& id, std::string text) {
  return {{"op", "error"}, {"id", id}, {"error", std::move(text)}};
}

// A required text member of a request, or an error.
Result<std::string> text_member(const nlohmann::json& request, const char* key) {
  // A member that is absent and one of another type give the same error, so callers need no check
  // of their own.
  auto found = request.find(key);
  if (found == request.end() || !found->is_string()) return fail(std::string("missing text member \"") + key + "\"");
  return found->get<std::string>();
}

// Builds the event from names looked up in the two tables. Only "event" has to be given:
// {"event":"click"} becomes a left click with the button up and the rect untouched. A member of
// the wrong type makes value() throw, since its default covers only absence; handle_line catches
// that.
Result<TrayEvent> tray_event_from_json(const nlohmann::json& request) {
  static const std::pair<const char*, TrayEvent::Kind> kinds[] = {{"click", TrayEvent::Kind::Click},
                                                                  {"double_click", TrayEvent::Kind::DoubleClick},
                                                                  {"enter", TrayEvent::Kind::Enter},
                                                                  {"move", TrayEvent::Kind::Move},
                                                                  {"leave", TrayEvent::Kind::Leave}};
  static const std::pair<const char*, TrayEvent::Button> buttons[] = {
      {"left", TrayEvent::Button::Left}, {"right", TrayEvent::Button::Right}, {"middle", TrayEvent::Button::Middle}};
  TrayEvent event;
  const std::string kind = request.value("event", "");
  const auto* found_kind = std::find_if(std::begin(kinds), std::end(kinds), [&](auto& k) { return kind == k.first; });
  if (found_kind == std::end(kinds)) return fail("unknown tray event `" + kind + "`");
  event.kind = found_kind->second;
  const std::string button = request.value("button", "left");
  const auto* found_button =
      std::find_if(std::begin(buttons), std::end(buttons), [&](auto& b) { return button == b.first; });
  if (found_button == std::end(buttons)) return fail("unknown button `" + button + "`");
  event.button = found_button->second;
  const std::string state = request.value("state", "up");
  if (state != "up" && state != "down") return fail("unknown button state `" + state + "`");
  event.state = state == "up" ? TrayEvent::ButtonState::Up : TrayEvent::ButtonState::Down;
  // An absent rect counts as an empty object, but an explicit null is kept as null and refused
  // below.
  const nlohmann::json rect = request.value("rect", nlohmann::json::object());
  if (!rect.is_object()) return fail("member \"rect\" must be an object");
  for (auto [key, slot] : {std::pair{"x", &event.rect.x},
                           {"y", &event.rect.y},
                           {"width", &event.rect.width},
                           {"height", &event.rect.height}}) {
    // Each side is optional: {"x":3} sets x and leaves the other three as TrayEvent initialised
    // them.
    auto value = rect.find(key);
    if (value == rect.end()) continue;
    if (!value->is_number()) return fail(std::string("rect member \"") + key + "\" must be a number");
    *slot = value->get<double>();
  }
  return event;
}

// The id an error about `request` names. Tray and menu requests carry none: their
// "id" names a menu item.
nlohmann::json answer_id(const nlohmann::json& request) {
  // value() throws on anything but an object, so this test has to come first.
  if (!request.is_object()) return nullptr;
  const auto op = request.find("op");
  if (op != request.end() && op->is_string() && (*op == "tray" || *op == "menu")) return nullptr;
  return request.value("id", nlohmann::json());
}

// What a line that the strict parse refused (nested too deep, a number out of range)
// shows of a request: whether it is an object, and its scalar "op" and "id" members,
// read without building the value so the caller still learns which request failed.
// Members before the point where the line stops being JSON count; a later repeat
// wins, as in the strict parse.
class RequestHead final : public nlohmann::json::json_sax_t {
 public:
  bool object = false;
  nlohmann::json members = nlohmann::json::object();

  bool null() override { return take(nullptr); }
  bool boolean(bool value) override { return take(value); }
  bool number_integer(number_integer_t value) override { return take(value); }
  bool number_unsigned(number_unsigned_t value) override { return take(value); }
  bool number_float(number_float_t value, const string_t&) override { return take(value); }
  bool string(string_t& value) override { return take(value); }
  bool binary(binary_t&) override { return take(nullptr); }
  bool start_object(std::size_t) override {
    if (depth_ == 0) object = true;
    return open();
  }
  bool start_array(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    // Only the outermost object's keys are kept, so {"id":7,"args":{"id":9}} yields 7.
    if (depth_ == 1) key_ = name;
    return true;
  }
  // Returning false stops the parse, but the members gathered so far stay, which is what makes a
  // broken line still answerable.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool wanted() const { return depth_ == 1 && (key_ == "op" || key_ == "id"); }
  bool take(nlohmann::json value) {
    if (wanted()) members[key_] = std::move(value);
    return true;
  }
  bool open() {
    // Erasing also drops an earlier scalar of the same name: {"id":7,"id":[1]} ends with no id, in
    // keeping with the rule that the later repeat wins.
    if (wanted()) members.erase(key_);  // an object or array id is not echoed
    ++depth_;
    key_.clear();
    return true;
  }
  bool close() {
    --depth_;
    key_.clear();
    return true;
  }
  // Counts the open objects and arrays. Members of the request itself are seen at depth 1; a
  // top-level array also reaches depth 1, but key_ is empty there, so its elements are not taken.
  int depth_ = 0;
  std::string key_;
};

// The id of a request read as far as it is JSON (a line cut short or refused by the
// strict parse); null when it does not start as an object.
nlohmann::json request_head_id(std::string_view text) {
  RequestHead head;
  // The result is ignored on purpose: a failed parse is the expected case, and head holds whatever
  // came before the failure.
  nlohmann::json::sax_parse(text, &head);
  return head.object ? answer_id(head.members) : nlohmann::json();
}

// How much of an oversized request is kept to find its id.
constexpr std::size_t kOversizedHeadBytes = 4096;

}  // namespace

// Only the descriptor of `in` is used, so bytes already buffered by stdio would not be seen. The
// callback keeps `this` and the backend by reference; both must live as long as the watch.
void Driver::start(HeadlessBackend& backend, std::FILE* in) {
  // Read on the loop's own thread: a request is handled as soon as it is read,
  // without a hand-over between threads.
  const int fd = ::fileno(in);
  backend.watch_input(fd, [this, &backend, fd] { read_input(backend, fd); });
}

// Takes one chunk per call. A chunk may hold several requests, which are handled in order, or just
// a part of one, which waits in line_ for the next call.
void Driver::read_input(HeadlessBackend& backend, int fd) {
  char chunk[64 * 1024];
  const ssize_t n = ::read(fd, chunk, sizeof chunk);
  // Nothing was read but the input is still open; the watch stays in place for another try.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    // The last request may lack its newline, so what has been gathered is still handled before the
    // input is given up.
    if (!line_.empty() || oversized_) finish_line(backend);
    // A descriptor at its end keeps reporting itself readable, so the watch has to go or this
    // function would be called over and over.
    backend.unwatch_input();
    // End of input ends the process as closing its last window would.
    backend.loop().post([&backend] { backend.close_all_windows(); });
    return;
  }
  for (std::string_view rest(chunk, static_cast<std::size_t>(n)); !rest.empty();) {
    const std::size_t end = rest.find('\n');
    const std::string_view piece = rest.substr(0, end);
    // Past the bound the rest of the line is dropped unread.
    const std::size_t room = kMaxRequestBytes - line_.size();
    line_.append(piece.substr(0, room));
    if (piece.size() > room) oversized_ = true;
    if (end == std::string_view::npos) break;
    finish_line(backend);
    rest.remove_prefix(end + 1);
  }
}

void Driver::finish_line(HeadlessBackend& backend) {
  // An oversized line is never run, even if its kept part would parse. Its id is found only if it
  // lies within the first kOversizedHeadBytes; otherwise the error carries a null id.
  if (oversized_) {
    line_.resize(kOversizedHeadBytes);
    write(error_message(request_head_id(line_), oversized_request_text()));
  } else {
    handle_line(backend, line_);
  }
  // Assigning a new string, rather than clearing the old one, also lets go of the buffer a large
  // request needed.
  line_ = std::string();
  oversized_ = false;
}

void Driver::handle_line(HeadlessBackend& backend, const std::string& line) {
  // Blank lines get no answer at all; \r is included so that a bare CRLF counts as blank.
  if (line.find_first_not_of(" \t\r") == std::string::npos) return;
  auto parsed = parse_json_strict(line);
  if (!parsed) {
    // A first scan tells a refused object from a line that never was one, such as a deeply nested
    // array; only an object has an id worth looking up.
    RequestHead head;
    nlohmann::json::sax_parse(line, &head);
    if (!head.object) return write(error_message(nullptr, "request is not a JSON object"));
    return write(error_message(request_head_id(line), "invalid request: " + parsed.error()));
  }
  if (!parsed->value.is_object()) return write(error_message(nullptr, "request is not a JSON object"));
  // A member of the wrong type must get an error message, not end the process.
  try {
    handle_request(backend, *parsed);
  } catch (const nlohmann::json::exception& error) {
    write(error_message(answer_id(parsed->value), std::string("invalid request: ") + error.what()));
  }
}

void Driver::handle_request(HeadlessBackend& backend, const StrictJson& parsed) {
  const nlohmann::json& request = parsed.value;
  // Read before "op" so that a request without one, such as {"id":7}, still gets an error that
  // names it.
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
    // Absent and null args both leave invoke.args at its default; anything else but an object is
    // refused.
    if (auto args = request.find("args"); args != request.end() && !args->is_null()) {
      if (!args->is_object()) return write(error_message(id, "member \"args\" must be an object"));
      invoke.args = *args;
    }
    // The parsed value holds one entry per name, so repeated members are known only from the list
    // the strict parse kept. It has to be applied before invoke is moved into the backend.
    mark_argument_duplicates(invoke, parsed.duplicates);
    auto& loop = backend.loop();
    // The reply is posted to the loop instead of written at once, so it goes out in a later turn
    // of the loop, wherever the responder is called. The id is copied because the request is gone
    // by then, while `this` and the loop must outlive every pending reply.
    Responder responder([this, &loop, id](Reply reply) {
      loop.post([this, id, reply = std::move(reply)] {
        nlohmann::ordered_json message = {{"op", "reply"}, {"id", id}, {"ok", reply.ok}};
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
    // An unknown path is a normal answer with status 404, not an "error" message.
    if (!asset) return write({{"op", "asset"}, {"id", id}, {"status", 404}});
    return write(
        {{"op", "asset"}, {"id", id}, {"status", 200}, {"mime", asset->mime}, {"base64", base64_encode(asset->bytes)}});
  }

  // Tray and menu requests name no request id: they are answered only on failure.
  if (*op == "tray") {
    auto event = tray_event_from_json(request);
    if (!event) return write(error_message(nullptr, event.error()));
    if (auto status = backend.tray_event(request.value("tray", ""), *event); !status)
      return write(error_message(nullptr, status.error()));
    return;
  }

  if (*op == "menu") {
    auto item = text_member(request, "id");
    if (!item) return write(error_message(nullptr, item.error()));
    if (auto status = backend.menu_event(request.value("tray", ""), *item); !status)
      return write(error_message(nullptr, status.error()));
    return;
  }

  if (*op == "window_action") {
    auto label = text_member(request, "window");
    if (!label) return write(error_message(id, label.error()));
    auto action = text_member(request, "action");
    if (!action) return write(error_message(id, action.error()));
    // The cast relies on this backend's windows all being HeadlessWindow; a null result stays null
    // and is caught on the next line.
    auto* window = static_cast<HeadlessWindow*>(backend.find_window(*label));
    if (!window) return write(error_message(id, "no window `" + *label + "`"));
    // What the user can do to a window from outside the page.
    if (*action == "minimize") {
      window->minimize();
    } else if (*action == "focus") {
      window->focus();
    } else if (*action == "blur") {
      window->blur();
    } else if (*action == "close") {
      // The close button: the pages that listen decide.
      if (auto status = backend.request_close(*label); !status) return write(error_message(id, status.error()));
    } else if (*action == "navigate") {
      auto url = text_member(request, "url");
      if (!url) return write(error_message(id, url.error()));
      if (auto status = backend.navigate(*label, *url); !status) return write(error_message(id, status.error()));
    } else if (*action == "resize") {
      const auto width = request.find("width");
      const auto height = request.find("height");
      if (width == request.end() || !width->is_number() || height == request.end() || !height->is_number())
        return write(error_message(id, "a resize needs the numbers \"width\" and \"height\""));
      window->set_size({width->get<double>(), height->get<double>()});
    } else {
      return write(error_message(id, "unknown window action `" + *action + "`"));
    }
    // Says that the action was passed on without an error. After "close" the window may still be
    // open, as its pages decide.
    return write({{"op", "done"}, {"id", id}});
  }

  if (*op == "answer_dialog") {
    auto dialog = request.find("dialog");
    // Only a JSON integer is accepted: 3 passes, while 3.0 and "3" are refused.
    if (dialog == request.end() || !dialog->is_number_integer())
      return write(error_message(id, "missing integer member \"dialog\""));
    // A missing answer is handed on as null.
    const auto answer = request.value("answer", nlohmann::json());
    if (auto status = backend.answer_dialog(dialog->get<long long>(), answer); !status)
      return write(error_message(id, status.error()));
    return write({{"op", "done"}, {"id", id}});
  }

  write(error_message(id, "unknown op `" + *op + "`"));
}

// Sends the whole tray state each time, with the menu in its order. Separators carry no id or
// text, so a reader must test for "separator" first. A null title means none is set, as distinct
// from an empty one.
void Driver::tray_changed(const TrayState& state) {
  nlohmann::json menu = nlohmann::json::array();
  for (const MenuItem& item : state.menu) {
    if (item.is_separator())
      menu.push_back({{"separator", true}});
    else
      menu.push_back({{"id", item.id}, {"text", item.text}, {"enabled", item.enabled}});
  }
  // "visible": the icon shows its image (a blank image is how the page blinks it).
  write({{"op", "tray"},
         {"id", state.id},
         {"tooltip", state.tooltip},
         {"visible", state.has_image},
         {"title", state.title ? nlohmann::json(*state.title) : nlohmann::json()},
         {"menu", menu}});
}

bool Driver::dialog_opened(const nlohmann::ordered_json& dialog) {
  nlohmann::ordered_json message = {{"op", "dialog"}};
  // Copied after "op" so that it stays the first member; a dialog member also named "op" would
  // replace it.
  for (auto& [key, value] : dialog.items()) message[key] = value;
  write(message);
  return true;
}

void Driver::notified(const Notification& notification) {
  write({{"op", "notification"},
         {"title", notification.title},
         {"body", notification.body ? nlohmann::json(*notification.body) : nlohmann::json()}});
}

void Driver::spawned(const std::string& program, const std::vector<std::string>& arguments) {
  write({{"op", "spawn"}, {"program", program}, {"args", arguments}});
}

void Driver::exiting(int code) { write({{"op", "exit"}, {"code", code}}); }

void Driver::window_changed(const WindowState& state, bool closed) {
  nlohmann::json message = to_json(state);
  message["op"] = "window";
  message["closed"] = closed;
  write(message);
}

// Passes on messages of kind "event" and "channel"; other kinds write nothing. Absent members get
// defaults, so an event without a payload is sent with null.
void Driver::delivered(const std::string& label, const nlohmann::ordered_json& message) {
  const auto kind = message.value("kind", std::string());
  if (kind == "event") {
    write({{"op", "event"},
           {"window", label},
           {"event", message.value("event", "")},
           {"payload", message.value("payload", nlohmann::ordered_json())}});
  } else if (kind == "channel") {
    write({{"op", "channel"},
           {"window", label},
           {"id", message.value("id", 0LL)},
           {"message", message.value("message", nlohmann::ordered_json())}});
  }
}

void Driver::ready() { write({{"op", "ready"}}); }

// Line breaks inside strings are escaped by dump, so the newline added here is the only one and
// marks the end of the message.
void Driver::write(const nlohmann::ordered_json& message) {
  // Replacement keeps one bad byte in a page's text from killing the protocol.
  const std::string line = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // Held over both the write and the flush so that lines from different threads cannot mix; the
  // text is built before, outside the lock.
  std::lock_guard lock(write_mutex_);
  std::fwrite(line.data(), 1, line.size(), out_);
  // Without the flush a message could sit in the stdio buffer while the reader waits for it.
  std::fflush(out_);
}

}  // namespace quillo::platform::headless
