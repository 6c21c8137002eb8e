/*
 * Formats diagnostic messages from the page and sends them either to the installed log sink or to
 * a separate file. For the file, the log folder is resolved from the app identifier and created if
 * needed, then one timestamped line is appended through a descriptor that is opened and closed for
 * each message. No descriptor or lock is kept between calls.
 */
#include "shell/diagnostic_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "common/log.h"
#include "platform/core/app.h"
#include "platform/os/known_folders.h"

namespace quillo::shell {
namespace {

std::string os_error_text(int error) { return std::system_category().message(error); }

}  // namespace

void frontend_debug_log(std::string_view message) {
  // The installed sink applies the level filter.
  log::info("app_lib", "[tovel-k][frontend-debug] " + std::string(message));
}

std::string media_diagnostic_line(std::chrono::system_clock::time_point time, std::string_view message) {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  // A negative count would wrap to a huge number when made unsigned, so it is clamped first. A
  // time 1500 ms after the epoch gives the prefix "[1500] ".
  const std::uint64_t millis = since_epoch < 0 ? 0 : static_cast<std::uint64_t>(since_epoch);
  std::string line = "[" + std::to_string(millis) + "] ";
  line.append(message);
  line.push_back('\n');
  return line;
}

Status media_diagnostic_log(platform::App& app, std::string_view message) {
  return append_media_diagnostic_line(QUILLO_TRY(platform::app_log_dir(app.info().identifier)), message);
}

Status append_media_diagnostic_line(const std::filesystem::path& log_dir, std::string_view message) {
  QUILLO_TRY_STATUS(platform::ensure_dir(log_dir));
  // O_APPEND moves each write to the current end of the file, even when another process has added
  // lines since the open.
  const int descriptor =
      ::open((log_dir / kMediaDiagnosticsFileName).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (descriptor < 0) return fail(os_error_text(errno));
  const std::string line = media_diagnostic_line(std::chrono::system_clock::now(), message);
  // One append per line, so copies running side by side never interleave within a
  // line; only a short write (disk full) leaves the rest to a second append.
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t written = ::write(descriptor, rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      // close() may change errno, so the write's error is saved before it.
      const int error = errno;
      ::close(descriptor);
      return fail(os_error_text(error));
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  ::close(descriptor);
  return {};
}

}  // namespace quillo::shell
