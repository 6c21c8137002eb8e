/*
 * Builds a Windows command line by quoting the program and adding each argument behind a blank,
 * escaped so that the usual splitting rules give the same list back. NUL checks run as the line
 * grows, and a failure drops the partial line.
 */
#include "platform/os/command_line.h"

namespace quillo::platform {
namespace {

void append_argument(std::string& line, std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    line += argument;
    return;
  }
  line += '"';
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal except right before a quote, where they pair up.
    if (c == '"')
      line.append(backslashes * 2 + 1, '\\');
    else
      line.append(backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  // The closing quote follows: trailing backslashes must not escape it.
  line.append(backslashes * 2, '\\');
  line += '"';
}

}  // namespace

Result<std::string> windows_command_line(std::string_view program, std::span<const std::string> arguments) {
  if (program.find('"') != std::string_view::npos) return fail("a program path cannot hold a quote");
  if (program.find('\0') != std::string_view::npos) return fail("a command line cannot hold a NUL character");
  std::string line = "\"";
  line += program;
  line += '"';
  for (const std::string& argument : arguments) {
    if (argument.find('\0') != std::string::npos) return fail("a command line cannot hold a NUL character");
    line += ' ';
    append_argument(line, argument);
  }
  return line;
}

}  // namespace quillo::platform
