#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace quillo::platform {

// Logical pixels unless a name says otherwise.
struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct WindowOptions {
  std::string label;
  std::string url;
  std::string title;
  Size inner_size{800, 600};
  std::optional<Size> min_size;
  std::optional<Size> max_size;
  bool resizable = true;
  bool decorations = true;
  bool shadow = true;
  bool visible = true;
  bool center = false;
  bool always_on_top = false;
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
  bool decorations = true;
  bool shadow = true;
  bool visible = true;
  bool always_on_top = false;
  bool focused = false;
  bool minimized = false;
  bool maximized = false;
  double scale_factor = 1.0;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual WindowState state() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void set_size(Size size) = 0;
  virtual void set_min_size(std::optional<Size> size) = 0;
  virtual void set_resizable(bool resizable) = 0;
  virtual void set_decorations(bool decorations) = 0;
  virtual void set_shadow(bool shadow) = 0;
  virtual void set_always_on_top(bool always_on_top) = 0;
  virtual void minimize() = 0;
  virtual void unminimize() = 0;
  virtual void focus() = 0;
  virtual void center() = 0;
  // Destroys the window; the backend reports it closed and forgets it.
  virtual void close() = 0;
};

}  // namespace quillo::platform
