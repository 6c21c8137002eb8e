/*
 * Recovers the process's arguments from the proc file system and turns them into LaunchOptions.
 * Parsing is one forward pass that cannot fail: an unknown option, a missing value or a value that
 * does not pass its check is skipped, and the field keeps what it had. The usage text is a
 * separate literal, so a new option has to be added both there and in the parser.
 */
#include "platform/core/launch.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>

namespace quillo::platform {

LaunchOptions parse_launch_options(const std::vector<std::string>& arguments) {
  LaunchOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--headless") {
      options.headless = true;
    } else if (argument == "--snapshot" && i + 1 < arguments.size()) {
      // The increment consumes the value, so it is not read as an option itself, even when it
      // starts with dashes. As the last argument, the option has no value and matches no branch.
      options.snapshot_path = arguments[++i];
    } else if (argument == "--snapshot-view" && i + 1 < arguments.size()) {
      const std::string& view = arguments[++i];
      // The name goes into the page's readiness probe, so only plain view names pass.
      if (!view.empty() && std::all_of(view.begin(), view.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
          }))
        options.snapshot_view = view;
    } else if (argument == "--snapshot-popup" && i + 1 < arguments.size()) {
      const std::string& popup = arguments[++i];
      // The name is handed to the page's popup openers: plain names only.
      if (!popup.empty() && std::all_of(popup.begin(), popup.end(),
                                        [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }))
        options.snapshot_popup = popup;
    } else if (argument == "--exit-after-snapshot") {
      options.exit_after_snapshot = true;
    } else if (argument == "--report-first-reply") {
      options.report_first_reply = true;
    } else if (argument == "--exit-after-first-reply") {
      options.report_first_reply = true;
      options.exit_after_first_reply = true;
    } else if (argument == "--time-factor" && i + 1 < arguments.size()) {
      const std::string& factor = arguments[++i];
      double value = 0;
      const auto [end, error] = std::from_chars(factor.data(), factor.data() + factor.size(), value);
      // The whole text must be a number: "2x" stops before the end and is ignored. from_chars also
      // accepts "inf" and "nan", hence the finite check. "2.5" gives 2.5, while "0.5" is raised to
      // 1.
      if (error == std::errc() && end == factor.data() + factor.size() && std::isfinite(value))
        options.time_factor = std::max(1.0, value);
    } else if (argument == "--bench-ipc" && i + 1 < arguments.size()) {
      const std::string& count = arguments[++i];
      int value = 0;
      const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), value);
      // Zero, negative, overflowing or partly numeric counts leave the benchmark as it was.
      if (error == std::errc() && end == count.data() + count.size() && value > 0) options.bench_ipc = value;
    }
  }
  return options;
}

std::string launch_usage(const std::string& program) {
  return "Usage: " + program +
         " [options]\n"
         "\n"
         "Options:\n"
         "  -h, --help                  print this help and exit\n"
         "  --headless                  run without windows, driven over stdin and stdout\n"
         "  --snapshot <file>           write a PNG of the window once its page answered\n"
         "  --snapshot-view <view>      with --snapshot: wait for this root view\n"
         "  --snapshot-popup <name>     with --snapshot: picture this popup instead\n"
         "  --exit-after-snapshot       end once the snapshot is written\n"
         "  --time-factor <factor>      with --snapshot: stretch its waits by this factor (at least 1)\n"
         "  --report-first-reply        print \"first reply\" once a page got its first answer\n"
         "  --exit-after-first-reply    the same, then end with code 0\n"
         "  --bench-ipc <count>         time <count> bridge round trips, print them and end\n";
}

std::vector<std::string> process_arguments() {
  // The kernel separates the arguments with NUL bytes, so "prog\0--headless\0" splits into "prog"
  // and "--headless". Empty arguments between two NULs are kept.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < all.size()) {
    const size_t end = all.find('\0', start);
    arguments.emplace_back(all.substr(start, end - start));
    // Text without a final NUL ends here, after substr has clamped the length to what is left.
    // Going on would wrap npos + 1 to 0 and start over from the first argument.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Drops the program name; the check covers an unreadable file, which yields no arguments at all.
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

}  // namespace quillo::platform
