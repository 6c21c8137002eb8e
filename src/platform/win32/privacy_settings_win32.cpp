// The Settings page through "cmd /C start", as the Settings app's addresses are
// opened on Windows.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/os/privacy_settings.h"
#include "platform/win32/process.h"
#include "platform/win32/win32_text.h"

namespace quillo::platform {

Result<bool> open_privacy_settings_page(PrivacySettingsPage page) {
  // The interpreter of the system folder, never one that a search would find first.
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return fail(win32::error_text(GetLastError()));
  const std::string interpreter = win32::to_utf8(std::wstring_view(folder, length)) + "\\cmd.exe";
  // "start" takes its first quoted argument as a window title: hence the empty one.
  const std::vector<std::string> arguments = {"/C", "start", "", std::string(privacy_settings_address(page))};
  const unsigned long code = QUILLO_TRY(win32::run_command_line(interpreter, arguments));
  return code == 0;
}

}  // namespace quillo::platform
