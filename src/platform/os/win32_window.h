#pragma once
// Window calls that only the Win32 window system has. Elsewhere they do nothing.
#include "platform/core/window.h"

namespace quillo::platform {

// ShowWindow(SW_RESTORE), BringWindowToTop, SetWindowPos(HWND_TOP), SetForegroundWindow.
void raise_native_window(Window& window);
// DWM rounded-corner preference; the result is ignored by every caller.
void request_rounded_corners(Window& window);

}  // namespace quillo::platform
