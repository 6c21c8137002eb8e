/*
 * Answers the commands of the "window" and "webview" plugins. A request is looked up by command
 * name in a table, and its function reads the arguments, acts on a window or the backend and
 * returns JSON or a failure. Commands about one window are wrapped by `on_window` or `read_state`,
 * which first find the window through `target_window`. Window state is kept in logical pixels:
 * setters divide physical input by the scale factor, and the size and position readers multiply by
 * it. Both plugins create windows through `create_window_from_options`, which checks the options
 * before it asks the backend for a window.
 */
#include "platform/plugins/plugins.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/plugins/plugin_support.h"

namespace quillo::platform::plugins {
namespace {

using Json = nlohmann::json;

// Turns a lookup that finds nothing into a failure that names the label, so callers can use the
// pointer without a null check. The caller's own window stands in only when `label` is not given;
// a label that matches no window never falls back to it.
Result<Window*> target_window(App& app, const InvokeRequest& request) {
  const std::string label = QUILLO_TRY(CommandArgs(request).optional_text("label")).value_or(request.window);
  Window* window = app.backend().find_window(label);
  if (!window) return fail("window `" + label + "` not found");
  return window;
}

// ---- values the page sends and reads ---------------------------------------------------

Json size_json(Size size) { return {{"width", size.width}, {"height", size.height}}; }
Json point_json(Point point) { return {{"x", point.x}, {"y", point.y}}; }

// The numbers go out as the backend gives them, with no scaling. `monitor_at` compares against the
// same position and size, so the page can send points from this answer back to
// `monitor_from_point`.
Json monitor_json(const Monitor& monitor) {
  return {
      {"name", monitor.name},
      {"position", point_json(monitor.position)},
      {"size", size_json(monitor.size)},
      {"workArea", {{"position", point_json(monitor.work_area_position)}, {"size", size_json(monitor.work_area_size)}}},
      {"scaleFactor", monitor.scale_factor}};
}

// Whether a value in "value" is physical ({"type": "Physical"}) or logical (the default).
Result<bool> is_physical(const OptionReader& value) {
  // A missing type counts as logical. The match is exact, so "physical" in lower case is a failure
  // and not a silent logical value.
  const auto type = QUILLO_TRY(value.text("type"));
  if (!type || *type == "Logical") return false;
  if (*type == "Physical") return true;
  return fail(value.failure("type", "expected \"Logical\" or \"Physical\""));
}

// The "value" argument as a logical size, converted with the window's scale factor.
Result<Size> size_value(const InvokeRequest& request, const Json& value, double scale) {
  // With a scale of 1.5, a physical 1200 x 900 becomes 800 x 600, while a logical 1200 x 900 stays
  // as it is. Both sides are required; zero is accepted and negative numbers are not.
  const CommandArgs args(request);
  if (!value.is_object()) return fail(args.failure("value", invalid_type_text(value, "a size")));
  const OptionReader reader(args, "value", value);
  const auto width = QUILLO_TRY(reader.number("width"));
  const auto height = QUILLO_TRY(reader.number("height"));
  if (!width || !height) return fail(args.failure("value", "a size needs `width` and `height`"));
  if (*width < 0 || *height < 0) return fail(args.failure("value", "a size cannot be negative"));
  // The type is read before the scale is tested, so an unknown type fails whatever the scale. A
  // scale of zero or less leaves the numbers undivided rather than dividing by it.
  const double divisor = QUILLO_TRY(is_physical(reader)) && scale > 0 ? scale : 1.0;
  return Size{*width / divisor, *height / divisor};
}

// Works like `size_value`, but negative coordinates pass, since a monitor left of or above the
// primary one has them. A physical x of -300 at scale 1.5 becomes -200.
Result<Point> point_value(const InvokeRequest& request, const Json& value, double scale) {
  const CommandArgs args(request);
  if (!value.is_object()) return fail(args.failure("value", invalid_type_text(value, "a position")));
  const OptionReader reader(args, "value", value);
  const auto x = QUILLO_TRY(reader.number("x"));
  const auto y = QUILLO_TRY(reader.number("y"));
  if (!x || !y) return fail(args.failure("value", "a position needs `x` and `y`"));
  const double divisor = QUILLO_TRY(is_physical(reader)) && scale > 0 ? scale : 1.0;
  return Point{*x / divisor, *y / divisor};
}

// Only a JSON boolean is taken: 1 or "true" fails, so a setter never runs on a guessed flag.
Result<bool> flag_value(const InvokeRequest& request) {
  const CommandArgs args(request);
  const Json* value = QUILLO_TRY(args.value("value"));
  if (!value->is_boolean()) return fail(args.failure("value", invalid_type_text(*value, "a boolean")));
  return value->get<bool>();
}

Size physical(Size size, double scale) { return {size.width * scale, size.height * scale}; }

// The monitor that holds the point, in physical pixels.
const Monitor* monitor_at(const std::vector<Monitor>& monitors, Point point) {
  // The result points into `monitors`, so a caller has to keep the vector in a local variable for
  // as long as it uses the monitor.
  for (const Monitor& m : monitors) {
    // The left and top edges belong to a monitor, the right and bottom ones do not. With two
    // 1920-wide monitors side by side from 0, x = 1919 is on the first and x = 1920 on the second,
    // never on both.
    if (point.x >= m.position.x && point.x < m.position.x + m.size.width && point.y >= m.position.y &&
        point.y < m.position.y + m.size.height)
      return &m;
  }
  // A point in a gap between monitors or beyond them all has no monitor; callers answer null for
  // it.
  return nullptr;
}

// ---- commands --------------------------------------------------------------------------

using WindowAction = Result<Json> (*)(App&, Window&, const InvokeRequest&);

// A command on the window that the request names.
Body on_window(WindowAction action) {
  // The returned body holds nothing but the function pointer and looks the window up again on each
  // request, so it never keeps a window that has since closed. The action runs only once a window
  // is found and can therefore take it by reference.
  return [action](App& app, const InvokeRequest& request) -> Result<Json> {
    Window* window = QUILLO_TRY(target_window(app, request));
    return action(app, *window, request);
  };
}

// Makes a command from a small function that picks one field of the window's state. The table's
// lambdas return that field by value, so the JSON does not depend on how long the state lives.
template <class Read>
Body read_state(Read read) {
  return [read](App& app, const InvokeRequest& request) -> Result<Json> {
    Window* window = QUILLO_TRY(target_window(app, request));
    return Json(read(window->state()));
  };
}

// The scale factor is that of the target window, which may differ from the caller's when `label`
// names a window on another monitor.
Result<Json> set_size(App&, Window& window, const InvokeRequest& request) {
  const Json* value = QUILLO_TRY(CommandArgs(request).value("value"));
  window.set_size(QUILLO_TRY(size_value(request, *value, window.state().scale_factor)));
  return nullptr;
}

// A limit of null removes it.
template <void (Window::*Set)(std::optional<Size>)>
Result<Json> set_size_limit(App&, Window& window, const InvokeRequest& request) {
  // One template serves the minimum and the maximum, with the setter as its argument. A value that
  // is present must be a full size; a malformed one fails before the setter runs and leaves the
  // old limit in place.
  const Json* value = QUILLO_TRY(CommandArgs(request).optional_value("value"));
  if (!value) {
    (window.*Set)(std::nullopt);
    return nullptr;
  }
  (window.*Set)(QUILLO_TRY(size_value(request, *value, window.state().scale_factor)));
  return nullptr;
}

// Takes logical or physical coordinates, converted with the target window's scale factor as in
// `set_size`.
Result<Json> set_position(App&, Window& window, const InvokeRequest& request) {
  const Json* value = QUILLO_TRY(CommandArgs(request).value("value"));
  window.set_position(QUILLO_TRY(point_value(request, *value, window.state().scale_factor)));
  return nullptr;
}

// The setter is a template argument and not a captured value, so each instance is a plain function
// that fits `WindowAction`. The flag is read first: a bad value fails without touching the window.
template <void (Window::*Set)(bool)>
Result<Json> set_flag(App&, Window& window, const InvokeRequest& request) {
  (window.*Set)(QUILLO_TRY(flag_value(request)));
  return nullptr;
}

// The counterpart of `set_flag` for window methods without parameters, such as `hide` or
// `minimize`; the request's other arguments are not read.
template <void (Window::*Act)()>
Result<Json> act(App&, Window& window, const InvokeRequest&) {
  (window.*Act)();
  return nullptr;
}

// With a size, the window takes it and is centred on it in the same turn of the loop: asked
// apart, the window system can apply the size at the old corner and draw it there first.
Result<Json> center_on_size(App&, Window& window, const InvokeRequest& request) {
  // A malformed size returns from here, before `center`, so the window is neither resized nor
  // moved. Without a size the window is centred as it stands.
  if (const Json* value = QUILLO_TRY(CommandArgs(request).optional_value("value")))
    window.set_size(QUILLO_TRY(size_value(request, *value, window.state().scale_factor)));
  window.center();
  return nullptr;
}

// Decides by the window's state at the moment of the request, so it also follows a change that did
// not come through this plugin.
Result<Json> toggle_maximize(App&, Window& window, const InvokeRequest&) {
  if (window.state().maximized)
    window.unmaximize();
  else
    window.maximize();
  return nullptr;
}

// The title bar's double click: only windows that may be maximised react.
Result<Json> internal_toggle_maximize(App& app, Window& window, const InvokeRequest& request) {
  // Both flags must be set. A window that lacks one answers null just as after a toggle, so the
  // page gets no error from a double click.
  const WindowState state = window.state();
  if (!state.resizable || !state.maximizable) return nullptr;
  return toggle_maximize(app, window, request);
}

// Hands the label to the app, which handles the request from there. `destroy` below calls the
// window's own `close` directly and bypasses `request_close`; keep the two apart despite the
// similar names.
Result<Json> close(App& app, Window& window, const InvokeRequest&) {
  app.request_close(window.label());
  return nullptr;
}

Result<Json> destroy(App&, Window& window, const InvokeRequest&) {
  window.close();
  return nullptr;
}

// No value passes `nullopt` to the window, the third accepted form beside the two names. Any other
// text fails without a call to the window.
Result<Json> request_user_attention(App&, Window& window, const InvokeRequest& request) {
  const CommandArgs args(request);
  const auto kind = QUILLO_TRY(args.optional_text("value"));
  if (!kind) {
    window.request_user_attention(std::nullopt);
  } else if (*kind == "critical") {
    window.request_user_attention(Attention::Critical);
  } else if (*kind == "informational") {
    window.request_user_attention(Attention::Informational);
  } else {
    return fail(args.failure("value", "expected \"critical\", \"informational\" or null"));
  }
  return nullptr;
}

// Title bar styles exist on macOS only; elsewhere a valid style changes nothing.
Result<Json> set_title_bar_style(App&, Window&, const InvokeRequest& request) {
  const CommandArgs args(request);
  // The style is checked although it is not applied, so a misspelt name fails here as well.
  const std::string style = QUILLO_TRY(args.text("value"));
  if (style != "visible" && style != "transparent" && style != "overlay")
    return fail(args.failure("value", "expected \"visible\", \"transparent\" or \"overlay\""));
  return nullptr;
}

// Dragging can fail, unlike the calls behind `act`, so its status is passed on to the page.
Result<Json> start_dragging(App&, Window& window, const InvokeRequest&) {
  QUILLO_TRY_STATUS(window.start_dragging());
  return nullptr;
}

// State sizes are logical and the page reads physical ones: 800 x 600 at scale 1.5 is answered as
// 1200 x 900. Size and scale come from one reading of the state, so they belong together.
Result<Json> inner_size(App&, Window& window, const InvokeRequest&) {
  const WindowState state = window.state();
  return size_json(physical(state.inner_size, state.scale_factor));
}

Result<Json> inner_position(App&, Window& window, const InvokeRequest&) {
  const WindowState state = window.state();
  return point_json({state.x * state.scale_factor, state.y * state.scale_factor});
}

// Goes by the window's centre, so a window across two monitors counts for the one that holds its
// middle. With x = 100, width 800 and scale 1.5, the centre is (100 + 400) * 1.5 = 750 physical
// pixels. The answer is null when the centre lies on no monitor.
Result<Json> current_monitor(App& app, Window& window, const InvokeRequest&) {
  const WindowState state = window.state();
  const double s = state.scale_factor;
  const auto monitors = app.backend().monitors();
  const Monitor* monitor =
      monitor_at(monitors, {(state.x + state.inner_size.width / 2) * s, (state.y + state.inner_size.height / 2) * s});
  return monitor ? monitor_json(*monitor) : Json();
}

// Takes the first monitor of the backend's list as the primary one, so this command relies on the
// backend's order. An empty list gives null.
Result<Json> primary_monitor(App& app, const InvokeRequest&) {
  const auto monitors = app.backend().monitors();
  return monitors.empty() ? Json() : monitor_json(monitors.front());
}

Result<Json> available_monitors(App& app, const InvokeRequest&) {
  Json list = Json::array();
  for (const Monitor& monitor : app.backend().monitors()) list.push_back(monitor_json(monitor));
  return list;
}

// The point is compared as sent, without scaling, so it must be in physical pixels. Whole and
// fractional numbers are both accepted.
Result<Json> monitor_from_point(App& app, const InvokeRequest& request) {
  const CommandArgs args(request);
  const Json* x = QUILLO_TRY(args.value("x"));
  const Json* y = QUILLO_TRY(args.value("y"));
  if (!x->is_number()) return fail(args.failure("x", invalid_type_text(*x, "a number")));
  if (!y->is_number()) return fail(args.failure("y", invalid_type_text(*y, "a number")));
  const auto monitors = app.backend().monitors();
  const Monitor* monitor = monitor_at(monitors, {x->get<double>(), y->get<double>()});
  return monitor ? monitor_json(*monitor) : Json();
}

// An unknown position is a failure, not null, unlike the monitor commands that find nothing.
Result<Json> cursor_position(App& app, const InvokeRequest&) {
  auto point = app.backend().cursor_position();
  if (!point) return fail("the pointer position is not known");
  return point_json(*point);
}

Result<Json> get_all_windows(App& app, const InvokeRequest&) {
  Json labels = Json::array();
  for (Window* window : app.backend().windows()) labels.push_back(window->label());
  return labels;
}

// The new window's pointer is dropped: the page chose the label itself and uses it to address the
// window later.
Result<Json> create(App& app, const InvokeRequest& request) {
  QUILLO_TRY(create_window_from_options(app, request, "options"));
  return nullptr;
}

// ---- window creation -------------------------------------------------------------------

// Labels stay plain: letters, digits and "-", "/", ":", "_".
bool valid_label(std::string_view label) {
  // The character is taken as `unsigned char` because `isalnum` is undefined for negative values,
  // which bytes outside ASCII can have as plain `char`. "main-2" passes; "my window" fails on its
  // space, and an empty label fails too.
  return !label.empty() && std::all_of(label.begin(), label.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

// A path of the app, or an http(s) address; no other scheme may open in a window.
Result<std::string> window_url(App& app, const std::string& url) {
  // The order matters: the complete addresses are let through first, then a remaining scheme is
  // refused, and what is left is treated as a path. No address at all opens the app's start page.
  if (url.empty()) return app.app_url("index.html");
  if (url.starts_with("https://") || url.starts_with("http://")) return url;
  // The added slash marks the end of the origin, so an address that merely begins with the same
  // text does not match.
  if (url.starts_with(app.app_origin() + "/")) return url;
  // A colon names a scheme only when it comes before any "/", "?" or "#". In "mailto:a" none of
  // them follows, `find_first_of` gives `npos`, the largest value, and the address fails. In
  // "notes?at=10:30" the "?" at 5 comes before the colon at 11, so it is a path.
  const auto scheme_end = url.find(':');
  if (scheme_end != std::string::npos && url.find_first_of("/?#") > scheme_end)
    return fail("window address `" + url + "` is neither a path of the app nor an http(s) address");
  return app.app_url(url);
}

// Neither key gives an empty optional, which is not an error; one alone fails, and the message
// names the missing key. The numbers are taken as they are, with no conversion by a scale factor.
Result<std::optional<Size>> size_pair(const OptionReader& options, const char* width_key, const char* height_key) {
  const auto width = QUILLO_TRY(options.number(width_key));
  const auto height = QUILLO_TRY(options.number(height_key));
  if (!width && !height) return std::optional<Size>();
  if (!width || !height) return fail(options.failure(width ? height_key : width_key, "needed together with its pair"));
  if (*width < 0 || *height < 0)
    return fail(options.failure(*width < 0 ? width_key : height_key, "cannot be negative"));
  return std::optional<Size>(Size{*width, *height});
}

}  // namespace

// Reads and checks the options in turn and returns at the first failure, before the backend is
// asked for anything, so a rejected request leaves no half-made window behind.
Result<Window*> create_window_from_options(App& app, const InvokeRequest& request, const char* argument_key) {
  const CommandArgs args(request);
  const Json* value = QUILLO_TRY(args.value(argument_key));
  if (!value->is_object()) return fail(args.failure(argument_key, invalid_type_text(*value, "a map")));
  const OptionReader options(args, argument_key, *value);

  WindowOptions window;
  const auto label = QUILLO_TRY(options.text("label"));
  if (!label || !valid_label(*label))
    return fail(options.failure("label", "expected letters, digits, \"-\", \"/\", \":\" or \"_\""));
  window.label = *label;
  window.url = QUILLO_TRY(window_url(app, QUILLO_TRY(options.text("url")).value_or("")));
  window.title = QUILLO_TRY(options.text("title")).value_or("");
  // Without a size the default of `WindowOptions` stays, whereas the two limits below are optional
  // themselves and take the empty result directly.
  if (auto size = QUILLO_TRY(size_pair(options, "width", "height"))) window.inner_size = *size;
  window.min_size = QUILLO_TRY(size_pair(options, "minWidth", "minHeight"));
  window.max_size = QUILLO_TRY(size_pair(options, "maxWidth", "maxHeight"));
  const auto x = QUILLO_TRY(options.number("x"));
  const auto y = QUILLO_TRY(options.number("y"));
  // Compares presence, not the coordinates: x = 0 with y = 0 is a valid position, and only one
  // given without the other fails.
  if (x.has_value() != y.has_value()) return fail(options.failure(x ? "y" : "x", "needed together with its pair"));
  if (x) window.position = Point{*x, *y};
  // Pairs an option's name with the field it sets, so one loop handles the switches. A new switch
  // needs one more entry in the list.
  struct Flag {
    const char* member;
    bool* slot;
  };
  for (auto [member, slot] : {Flag{"center", &window.center},
                              {"resizable", &window.resizable},
                              {"minimizable", &window.minimizable},
                              {"maximizable", &window.maximizable},
                              {"closable", &window.closable},
                              {"decorations", &window.decorations},
                              {"shadow", &window.shadow},
                              {"visible", &window.visible},
                              {"focus", &window.focus},
                              {"alwaysOnTop", &window.always_on_top},
                              {"skipTaskbar", &window.skip_taskbar}}) {
    // An option that is absent leaves the field at its default in `WindowOptions`; false, when
    // given, is written like true.
    if (auto flag = QUILLO_TRY(options.boolean(member))) *slot = *flag;
  }
  // Looks of other systems (transparency, macOS title bars) have no meaning here.
  for (const char* member : {"transparent", "hiddenTitle"}) QUILLO_TRY(options.boolean(member));
  // Read for its check alone, like the two flags above; the value is dropped.
  QUILLO_TRY(options.text("titleBarStyle"));
  window.background_color = QUILLO_TRY(options.text("backgroundColor"));
  if (auto parent = QUILLO_TRY(options.text("parent"))) {
    // The parent has to exist already, so a page must create the parent window before its child.
    if (!app.backend().find_window(*parent)) return fail("window `" + *parent + "` not found");
    window.parent = *parent;
  }
  // The page's own profile: its windows share one web-view data folder.
  if (Window* caller = app.backend().find_window(request.window)) window.data_directory = caller->data_directory();
  // When the caller's window is no longer found, the data folder keeps its default and the window
  // is created all the same.
  return app.backend().create_window(window);
}

std::unique_ptr<Plugin> window_plugin() {
  CommandTable table;
  // Entries wrapped in `on_window` or `read_state` act on the target window. The bare functions do
  // not look at `label` and ask the app or its backend as a whole.
  table.sync = {
      {"available_monitors", available_monitors},
      {"center", on_window(center_on_size)},
      {"close", on_window(close)},
      {"create", create},
      {"current_monitor", on_window(current_monitor)},
      {"cursor_position", cursor_position},
      {"destroy", on_window(destroy)},
      {"get_all_windows", get_all_windows},
      {"hide", on_window(act<&Window::hide>)},
      {"inner_position", on_window(inner_position)},
      {"inner_size", on_window(inner_size)},
      {"internal_toggle_maximize", on_window(internal_toggle_maximize)},
      {"is_always_on_top", read_state([](const WindowState& s) { return s.always_on_top; })},
      {"is_closable", read_state([](const WindowState& s) { return s.closable; })},
      {"is_decorated", read_state([](const WindowState& s) { return s.decorations; })},
      {"is_enabled", read_state([](const WindowState& s) { return s.enabled; })},
      {"is_focused", read_state([](const WindowState& s) { return s.focused; })},
      {"is_fullscreen", read_state([](const WindowState& s) { return s.fullscreen; })},
      {"is_maximizable", read_state([](const WindowState& s) { return s.maximizable; })},
      {"is_maximized", read_state([](const WindowState& s) { return s.maximized; })},
      {"is_minimizable", read_state([](const WindowState& s) { return s.minimizable; })},
      {"is_minimized", read_state([](const WindowState& s) { return s.minimized; })},
      {"is_resizable", read_state([](const WindowState& s) { return s.resizable; })},
      {"is_visible", read_state([](const WindowState& s) { return s.visible; })},
      {"minimize", on_window(act<&Window::minimize>)},
      {"monitor_from_point", monitor_from_point},
      // The frame is the window system's: outer and inner coincide as far as we know.
      {"outer_position", on_window(inner_position)},
      {"outer_size", on_window(inner_size)},
      {"primary_monitor", primary_monitor},
      {"request_user_attention", on_window(request_user_attention)},
      {"scale_factor", read_state([](const WindowState& s) { return s.scale_factor; })},
      {"set_always_on_top", on_window(set_flag<&Window::set_always_on_top>)},
      {"set_decorations", on_window(set_flag<&Window::set_decorations>)},
      {"set_enabled", on_window(set_flag<&Window::set_enabled>)},
      {"set_focus", on_window(act<&Window::focus>)},
      {"set_max_size", on_window(set_size_limit<&Window::set_max_size>)},
      {"set_min_size", on_window(set_size_limit<&Window::set_min_size>)},
      {"set_position", on_window(set_position)},
      {"set_resizable", on_window(set_flag<&Window::set_resizable>)},
      {"set_shadow", on_window(set_flag<&Window::set_shadow>)},
      {"set_size", on_window(set_size)},
      {"set_title_bar_style", on_window(set_title_bar_style)},
      {"show", on_window(act<&Window::show>)},
      {"start_dragging", on_window(start_dragging)},
      {"theme", [](App& app, const InvokeRequest&) -> Result<Json> { return app.backend().theme(); }},
      {"title", read_state([](const WindowState& s) { return s.title; })},
      {"toggle_maximize", on_window(toggle_maximize)},
      {"unminimize", on_window(act<&Window::unminimize>)},
  };
  return std::make_unique<TablePlugin>("window", std::move(table));
}

// Reuses the window functions, as a web view has its window's label and inner size. A change to
// `get_all_windows` or `inner_size` therefore changes these answers too.
std::unique_ptr<Plugin> webview_plugin() {
  CommandTable table;
  table.sync = {
      {"create_webview_window",
       [](App& app, const InvokeRequest& request) -> Result<Json> {
         QUILLO_TRY(create_window_from_options(app, request, "options"));
         return nullptr;
       }},
      // One web view fills each window and carries its label.
      {"get_all_webviews", get_all_windows},
      {"webview_position",
       on_window([](App&, Window&, const InvokeRequest&) -> Result<Json> { return point_json({}); })},
      {"webview_size", on_window(inner_size)},
  };
  // These names are known to the table but have no function behind them.
  table.unavailable = {"create_webview", "internal_toggle_devtools"};
  return std::make_unique<TablePlugin>("webview", std::move(table));
}

}  // namespace quillo::platform::plugins
