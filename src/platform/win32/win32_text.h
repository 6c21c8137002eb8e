#pragma once
// UTF-8 inside the program, UTF-16 at the Win32 boundary; the system's error texts.
#include <windows.h>

#include <string>
#include <string_view>

namespace quillo::platform::win32 {

// Bytes that are not UTF-8 become U+FFFD.
std::wstring to_wide(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string to_utf8(std::wstring_view text);
// The system's message for `code` followed by " (os error {code})", or the code
// alone when the system has no message for it.
std::string error_text(DWORD code);

}  // namespace quillo::platform::win32
