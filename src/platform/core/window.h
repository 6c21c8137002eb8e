#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"

namespace quillo::platform {

// Logical pixels unless a name says otherwise.
struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

// A display, in physical pixels of the virtual screen.
struct Monitor {
  std::string name;
  Point position;
  Size size;
  Point work_area_position;
  Size work_area_size;
  double scale_factor = 1.0;
};

// How insistently a window asks for the user's attention.
enum class Attention { Informational, Critical };

struct WindowOptions {
  std::string label;
  std::string url;
  std::string title;
  Size inner_size{800, 600};
  std::optional<Size> min_size;
  std::optional<Size> max_size;
  // Top-left corner; absent: the window system places it (or `center`).
  std::optional<Point> position;
  bool resizable = true;
  bool minimizable = true;
  bool maximizable = true;
  bool closable = true;
  bool decorations = true;
  bool shadow = true;
  bool visible = true;
  // Takes the keyboard focus when shown.
  bool focus = true;
  bool center = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  // CSS colour of the web view before the page paints, e.g. "#FFFFFF".
  std::optional<std::string> background_color;
  // The label of the window this one belongs to (kept above it).
  std::string parent;
  // The web engine's own data folder; empty means the engine's default.
  std::filesystem::path data_directory;
};

// What a window looks like right now, as the backend sees it.
struct WindowState {
  std::string label;
  std::string url;
  std::string title;
  Size inner_size;
  // Top-left corner on the screen.
  double x = 0;
  double y = 0;
  std::optional<Size> min_size;
  std::optional<Size> max_size;
  bool resizable = true;
  bool minimizable = true;
  bool maximizable = true;
  bool closable = true;
  bool decorations = true;
  bool shadow = true;
  bool visible = true;
  bool enabled = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool focused = false;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  // The last attention request not yet answered by focusing the window.
  std::optional<Attention> attention;
  std::string parent;
  double scale_factor = 1.0;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual WindowState state() const = 0;
  virtual const std::filesystem::path& data_directory() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void set_size(Size size) = 0;
  virtual void set_min_size(std::optional<Size> size) = 0;
  virtual void set_max_size(std::optional<Size> size) = 0;
  virtual void set_position(Point position) = 0;
  virtual void set_resizable(bool resizable) = 0;
  virtual void set_decorations(bool decorations) = 0;
  virtual void set_shadow(bool shadow) = 0;
  virtual void set_always_on_top(bool always_on_top) = 0;
  virtual void set_enabled(bool enabled) = 0;
  virtual void minimize() = 0;
  virtual void unminimize() = 0;
  virtual void maximize() = 0;
  virtual void unmaximize() = 0;
  virtual void focus() = 0;
  virtual void center() = 0;
  // Without a kind, a pending request is withdrawn; focusing the window answers it.
  virtual void request_user_attention(std::optional<Attention> attention) = 0;
  // Lets the user move the window with the pointer that is pressed now.
  virtual Status start_dragging() = 0;
  // Destroys the window; the backend reports it closed and forgets it.
  virtual void close() = 0;
};

}  // namespace quillo::platform
