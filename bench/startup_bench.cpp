// Start-up: time from spawning the process to its first answer to the page, for
// the shell on the gtk backend against bare_webkit showing the same page. Both run
// alternately on the display in $DISPLAY (bench/run starts a private Xvfb).
//
//   bench_startup [--runs N] [--shell PATH] [--bare PATH] [--dist DIR]
#include <array>
#include <map>

#include "bench_support.h"

namespace {

using namespace quillo::bench;

constexpr std::chrono::seconds kMarkerTimeout{30};
constexpr std::chrono::seconds kExitTimeout{10};

// Milliseconds from spawn to the "first reply" line on stderr.
double one_start(const std::vector<std::string>& argv, const TempHome& home) {
  const auto start = Clock::now();
  Child child(argv, {.pipe_stderr = true, .environment = home.environment()});
  std::optional<double> elapsed;
  std::string seen;
  while (auto line = child.stderr_line(
             std::chrono::duration_cast<std::chrono::milliseconds>(kMarkerTimeout - (Clock::now() - start)))) {
    if (*line == "first reply") {
      elapsed = ms_since(start);
      break;
    }
    seen += *line + "\n";
  }
  const auto code = child.finish(kExitTimeout);
  if (!elapsed) die(argv[0] + " never reported its first reply; its stderr:\n" + seen);
  if (code != 0) std::fprintf(stderr, "note: %s did not exit cleanly after its first reply\n", argv[0].c_str());
  return *elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = int_option(argc, argv, "--runs", 15);
  const std::string shell = option(argc, argv, "--shell", QUILLO_BENCH_SHELL);
  const std::string bare = option(argc, argv, "--bare", QUILLO_BENCH_BARE);
  const std::string dist = option(argc, argv, "--dist", QUILLO_BENCH_DIST);
  if (shell.empty() || bare.empty() || dist.empty()) die("pass --shell, --bare and --dist");
  if (!std::getenv("DISPLAY")) die("bench_startup needs an X display (bench/run starts Xvfb)");

  TempHome home;
  const ProgramPair programs{{
      {"quillo", {shell, "--exit-after-first-reply"}},
      {"bare", {bare, "--dist", dist, "--exit-after-first-reply"}},
  }};
  auto samples = alternate_samples(programs, runs,
                                   [&](const std::vector<std::string>& command) { return one_start(command, home); });

  const Stats shell_stats = stats_of(samples["quillo"]);
  const Stats bare_stats = stats_of(samples["bare"]);
  std::printf("start-up to first reply (gtk, %d runs each)\n", runs);
  std::printf("  %-8s median %8.1f ms   p90 %8.1f ms   min %8.1f ms\n", "quillo", shell_stats.median, shell_stats.p90,
              shell_stats.min);
  std::printf("  %-8s median %8.1f ms   p90 %8.1f ms   min %8.1f ms\n", "bare", bare_stats.median, bare_stats.p90,
              bare_stats.min);
  const double ratio = shell_stats.median / bare_stats.median;
  std::printf("  ratio quillo/bare (median) %.2f, (p90) %.2f\n", ratio, shell_stats.p90 / bare_stats.p90);
  summary("start-up to first reply, median (p90)",
          format("%.1f ms", shell_stats.median) + format(" (%.1f)", shell_stats.p90),
          format("%.1f ms", bare_stats.median) + format(" (%.1f)", bare_stats.p90), ratio);
  return 0;
}
