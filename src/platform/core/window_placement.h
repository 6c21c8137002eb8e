#pragma once
// Where a window that is asked to centre goes while a size it was given is still on its
// way: the window system applies a resize later, so centring on the size the window
// has now puts a growing window off the screen's edge. Centring uses the size asked
// for, and once the window reports that size it is centred again on what it got.
#include <optional>

namespace quillo::platform {

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct PixelPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PixelPoint&) const = default;
};

// The top-left corner that centres `size` in `area`; a window larger than the area
// keeps its top-left corner inside it, so its title bar stays reachable.
inline PixelPoint centered_in(const PixelRect& area, PixelSize size) {
  auto axis = [](int start, int extent, int length) {
    return length >= extent ? start : start + (extent - length) / 2;
  };
  return {axis(area.x, area.width, size.width), axis(area.y, area.height, size.height)};
}

class WindowPlacement {
 public:
  // A size was asked of the window system.
  void size_requested(PixelSize size) { requested_ = size; }

  // The window reports its size. Answers whether a centre asked while this size was
  // on its way is due now (on the size the window really got).
  bool size_reported(PixelSize size) {
    if (!requested_) return false;
    if (size != *requested_) return false;
    requested_.reset();
    const bool due = center_due_;
    center_due_ = false;
    return due;
  }

  // A centre is asked while the window has `current`: answers the size to centre on,
  // the one asked for when a resize is still on its way (then it is centred again once
  // that size is reported).
  PixelSize center_requested(PixelSize current) {
    if (!requested_ || *requested_ == current) {
      requested_.reset();
      return current;
    }
    center_due_ = true;
    return *requested_;
  }

 private:
  std::optional<PixelSize> requested_;
  bool center_due_ = false;
};

}  // namespace quillo::platform
