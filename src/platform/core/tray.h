#pragma once
// The notification-area icon: image, tooltip, title, a menu of items, and the
// pointer events the host reports with the icon's rectangle.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillo::platform {

struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // rows from the top, 4 bytes a pixel
  bool operator==(const RgbaImage&) const = default;
};

struct MenuItem {
  std::string id;  // empty for a separator
  std::string text;
  bool enabled = true;
  static MenuItem separator() { return {}; }
  bool is_separator() const { return id.empty(); }
};

// Physical screen pixels where the host reports them so.
struct TrayRect {
  double x = 0, y = 0, width = 0, height = 0;
};

struct TrayEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  enum class Button { Left, Right, Middle };
  enum class ButtonState { Up, Down };
  Kind kind = Kind::Click;
  Button button = Button::Left;
  ButtonState state = ButtonState::Up;
  TrayRect rect;
};

struct TrayOptions {
  std::string id;
  std::string tooltip;
  std::optional<RgbaImage> image;
  std::vector<MenuItem> menu;
  bool menu_on_left_click = false;
  std::function<void(const std::string& item_id)> on_menu;
  std::function<void(const TrayEvent&)> on_event;
};

struct TrayState {
  std::string id;
  std::string tooltip;
  std::optional<std::string> title;
  bool has_image = false;
  std::vector<MenuItem> menu;
};

class Tray {
 public:
  virtual ~Tray() = default;
  virtual const std::string& id() const = 0;
  virtual TrayState state() const = 0;
  // No image leaves the icon registered but blank.
  virtual void set_image(const std::optional<RgbaImage>& image) = 0;
  virtual void set_tooltip(const std::string& tooltip) = 0;
  virtual void set_title(const std::optional<std::string>& title) = 0;
};

}  // namespace quillo::platform
