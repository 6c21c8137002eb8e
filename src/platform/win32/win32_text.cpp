/*
 * Converts text between UTF-8 and UTF-16 and turns system error codes into readable messages. Both
 * conversions call the system twice, first to measure and then to fill a string of that length,
 * and give an empty string when the input is empty, too long for an int or not convertible. The
 * error text is fetched as UTF-16 and passes through the same conversion.
 */
#include "platform/win32/win32_text.h"

#include <climits>

namespace quillo::platform::win32 {

std::wstring to_wide(std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  // Passing the length explicitly keeps embedded NULs and adds no terminator to the count.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string to_utf8(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::string error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message(buffer ? buffer : L"", length);
  if (buffer) LocalFree(buffer);
  // System messages usually end in a line break, which would split the text from its code: 5
  // becomes "Access is denied. (os error 5)" on an English system.
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
    message.pop_back();
  const std::string code_text = "(os error " + std::to_string(static_cast<long>(code)) + ")";
  return message.empty() ? code_text : to_utf8(message) + " " + code_text;
}

}  // namespace quillo::platform::win32
