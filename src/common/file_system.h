#pragma once
// Small helpers shared by the code that writes files: the error text a failed
// system call reports and a path built from UTF-8 text.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace quillo {

// "No such file or directory (os error 2)": the system's message for the error
// number, then the number itself.
std::string os_error_text(int error_number);
std::string os_error_text(const std::error_code& error);

// Creates `path` and its missing parents, each folder made private to the user
// (0700, never more than the umask allows): the shell's folders hold account
// names and tokens. An existing folder is success and keeps its mode.
std::error_code create_private_directories(const std::filesystem::path& path);

// The path named by UTF-8 text, whatever the platform's native encoding.
std::filesystem::path utf8_path(std::string_view text);

}  // namespace quillo
