/*
 * Reads this process's own arguments from Linux procfs, and separately turns an argument list into
 * launch options in one left-to-right pass. The two functions share no state; the parser expects a
 * list without the program name but skips words it does not know.
 */
#include "platform/launch.h"

#include <fstream>
#include <iterator>

namespace quillo::platform {

LaunchOptions parse_launch_options(const std::vector<std::string>& arguments) {
  LaunchOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--headless") {
      options.headless = true;
    } else if (argument == "--snapshot" && i + 1 < arguments.size()) {
      // Takes the next word whatever it looks like, so "--snapshot --headless" sets the path to
      // "--headless". As the last word, --snapshot is ignored.
      options.snapshot_path = arguments[++i];
    } else if (argument == "--exit-after-snapshot") {
      options.exit_after_snapshot = true;
    }
  }
  return options;
}

std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < all.size()) {
    const size_t end = all.find('\0', start);
    arguments.emplace_back(all.substr(start, end - start));
    // A last piece without a closing NUL ends here: npos + 1 would wrap to 0 and start the scan
    // over.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

}  // namespace quillo::platform
