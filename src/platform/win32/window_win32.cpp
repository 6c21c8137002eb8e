// The z-order calls and the DWM corner preference on Win32 windows.
#include <dwmapi.h>
#include <windows.h>

#include "platform/os/win32_window.h"
#include "platform/win32/native_window.h"

namespace quillo::platform {
namespace {

// DWMWA_WINDOW_CORNER_PREFERENCE and DWMWCP_ROUND (Windows 11 and later).
constexpr DWORD kCornerPreference = 33;
constexpr DWORD kRoundCorners = 2;

HWND handle_of(Window& window) {
  auto* native = dynamic_cast<win32::NativeWindow*>(&window);
  return native ? native->hwnd() : nullptr;
}

}  // namespace

void raise_native_window(Window& window) {
  const HWND hwnd = handle_of(window);
  if (!hwnd) return;
  // Every result is ignored: each call is a best effort against focus-stealing rules.
  ShowWindow(hwnd, SW_RESTORE);
  BringWindowToTop(hwnd);
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
}

void request_rounded_corners(Window& window) {
  const HWND hwnd = handle_of(window);
  if (!hwnd) return;
  // Before Windows 11 the attribute does not exist and the call fails harmlessly.
  const DWORD preference = kRoundCorners;
  DwmSetWindowAttribute(hwnd, kCornerPreference, &preference, sizeof preference);
}

}  // namespace quillo::platform
