#pragma once
// How the process was asked to run, read from its own command line.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/backend.h"

namespace quillo::platform {

struct LaunchOptions {
  // Headless backend driven over stdin/stdout instead of real windows.
  bool headless = false;
  // gtk: write a PNG of window "main" once its page has answered a command.
  std::string snapshot_path;
  bool exit_after_snapshot = false;
  // gtk: with --snapshot, wait until the page shows this root view with the splash gone
  // (the page's data-app-view); lower-case letters, digits and '-' only. Empty: any view.
  std::string snapshot_view;
  // gtk: with --snapshot, the popup (a page's openDesktopPopup name, letters only) that
  // window "main" opens once it is ready; the snapshot is of that popup's window, and
  // --snapshot-view then names the popup's view. An area's popup that main draws itself
  // answers "main" once ready, and main is pictured then. Main's page gets the end-to-end
  // marker so that its test hooks can open it. Empty: the snapshot is of "main".
  std::string snapshot_popup;
  // gtk: print "first reply" on stderr once the first answer reaches a page
  // (start-up benchmark); the exit variant then ends the process with code 0.
  bool report_first_reply = false;
  bool exit_after_first_reply = false;
  // gtk: once window "main" has answered its own first command, time this many
  // sequential bridge round trips, print "ipc <N> round trips in <ms> ms" on
  // stderr and exit (0 on success, 1 on failure). 0: off.
  int bench_ipc = 0;
  // gtk: how much slower than an idle machine this one runs (the tests' time factor); the
  // snapshot's deadlines and the snapshot popup's own waits grow by it. Never below 1, so
  // an idle machine keeps the plain deadlines; a value that is no finite number leaves it 1.
  double time_factor = 1.0;
  // --help or -h: print the usage and end with code 0, before anything starts.
  bool help = false;
};

// The usage text --help prints: one line per option.
std::string launch_usage(const std::string& program);

LaunchOptions parse_launch_options(const std::vector<std::string>& arguments);
// The process's own arguments, without the program name.
std::vector<std::string> process_arguments();

// The backend the options ask for (gtk or headless with the driver on stdio).
Result<std::unique_ptr<Backend>> create_backend(const LaunchOptions& options);

}  // namespace quillo::platform
