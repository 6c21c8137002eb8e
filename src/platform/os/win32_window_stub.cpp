// Not a Win32 window system: the native handle is never a Win32 window handle.
#include "platform/os/win32_window.h"

namespace quillo::platform {

void raise_native_window(Window&) {}
void request_rounded_corners(Window&) {}

}  // namespace quillo::platform
