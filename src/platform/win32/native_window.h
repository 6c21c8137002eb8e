#pragma once
// Windows of a Win32 backend also implement this, so the window calls that only
// Win32 has can reach their handle.
#include <windows.h>

namespace quillo::platform::win32 {

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual HWND hwnd() const = 0;
};

}  // namespace quillo::platform::win32
