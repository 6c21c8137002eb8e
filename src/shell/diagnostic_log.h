#pragma once
// The page's two ways of leaving diagnostic text on disk: a record in the shell's
// log, and a line in the media diagnostics file that is never rotated.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quillo::platform {
class App;
}

namespace quillo::shell {

inline constexpr std::string_view kMediaDiagnosticsFileName = "quillo-media-diagnostics.log";

// Writes an Info record, target "app_lib", "[tovel-k][frontend-debug] {message}". Never fails.
void frontend_debug_log(std::string_view message);

// Appends "[{ms since the UNIX epoch}] {message}\n" to the media diagnostics file in
// the app log folder, creating the folder when missing. Errors are the failing
// step's text unchanged.
Status media_diagnostic_log(platform::App& app, std::string_view message);
// The same in a log folder given directly.
Status append_media_diagnostic_line(const std::filesystem::path& log_dir, std::string_view message);

// One line of the media diagnostics file; times before the epoch read 0.
std::string media_diagnostic_line(std::chrono::system_clock::time_point time, std::string_view message);

}  // namespace quillo::shell
