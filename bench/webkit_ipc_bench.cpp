// Round trips through WebKit: the page awaits N sequential
// window.__QUILLO_IPC__.post(...) calls, in the shell (--bench-ipc N) and in
// bare_webkit, whose handler answers at once. One timed batch per process; the
// two programs run alternately on the display in $DISPLAY.
//
//   bench_webkit_ipc [--runs N] [--rounds N] [--shell PATH] [--bare PATH] [--dist DIR]
#include <array>
#include <map>

#include "bench_support.h"

namespace {

using namespace quillo::bench;

constexpr std::chrono::seconds kRunTimeout{60};

// Round trips per second, from the program's "ipc <N> round trips in <ms> ms" line.
double one_batch(const std::vector<std::string>& argv, const TempHome& home) {
  const auto start = Clock::now();
  Child child(argv, {.pipe_stderr = true, .environment = home.environment()});
  std::optional<double> rate;
  std::string seen;
  while (auto line = child.stderr_line(
             std::chrono::duration_cast<std::chrono::milliseconds>(kRunTimeout - (Clock::now() - start)))) {
    int rounds = 0;
    double ms = 0;
    if (std::sscanf(line->c_str(), "ipc %d round trips in %lf ms", &rounds, &ms) == 2 && ms > 0) {
      rate = rounds / ms * 1000.0;
      break;
    }
    seen += *line + "\n";
  }
  const auto code = child.finish(std::chrono::seconds(10));
  if (!rate || code != 0) die(argv[0] + " did not finish its round trips; its stderr:\n" + seen);
  return *rate;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = int_option(argc, argv, "--runs", 11);
  const int rounds = int_option(argc, argv, "--rounds", 2000);
  const std::string shell = option(argc, argv, "--shell", QUILLO_BENCH_SHELL);
  const std::string bare = option(argc, argv, "--bare", QUILLO_BENCH_BARE);
  const std::string dist = option(argc, argv, "--dist", QUILLO_BENCH_DIST);
  if (shell.empty() || bare.empty() || dist.empty()) die("pass --shell, --bare and --dist");
  if (!std::getenv("DISPLAY")) die("bench_webkit_ipc needs an X display (bench/run starts Xvfb)");

  TempHome home;
  const std::string count = std::to_string(rounds);
  const ProgramPair programs{{
      {"quillo", {shell, "--bench-ipc", count}},
      {"bare", {bare, "--dist", dist, "--bench-ipc", count}},
  }};
  auto samples = alternate_samples(programs, runs,
                                   [&](const std::vector<std::string>& command) { return one_batch(command, home); });

  const Stats s = stats_of(samples["quillo"]);
  const Stats b = stats_of(samples["bare"]);
  std::printf("page bridge round trips through WebKit (%d runs of %d sequential posts each)\n", runs, rounds);
  for (const auto& [name, st] : {std::pair{"quillo", s}, std::pair{"bare", b}})
    std::printf("  %-8s median %9.0f /s  (%7.1f us each)   min %9.0f /s   max %9.0f /s\n", name, st.median,
                1e6 / st.median, st.min, st.max);
  std::printf("  ratio quillo/bare (median rate) %.3f\n", s.median / b.median);
  summary("WebKit page bridge, round trips/s", format("%.0f", s.median), format("%.0f", b.median), s.median / b.median);
  return 0;
}
