// Resident memory: the shell on the gtk backend showing its first view (sign-in),
// against bare_webkit showing the same page, each with all its processes (the
// program and WebKit's helpers). From spawn until `--settle-ms` after the page's
// first reply, the resident sizes of the whole process tree are summed every
// 20 ms; a run's figure is the largest sum. Both run alternately on $DISPLAY.
//
//   bench_memory [--runs N] [--settle-ms N] [--shell PATH] [--bare PATH] [--dist DIR]
#include <dirent.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "bench_support.h"

namespace {

using namespace quillo::bench;

constexpr std::chrono::seconds kMarkerTimeout{30};

// Every process whose parent chain leads to `root`, `root` included.
std::vector<pid_t> process_tree(pid_t root) {
  std::map<pid_t, std::vector<pid_t>> children;
  if (DIR* proc = opendir("/proc")) {
    while (const dirent* entry = readdir(proc)) {
      const pid_t pid = std::atoi(entry->d_name);
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
      std::string text;
      std::getline(stat, text);
      // "pid (comm) state ppid ...": the name may hold blanks and parentheses.
      const auto close = text.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(text.substr(close + 1));
      char state = 0;
      pid_t parent = 0;
      if (rest >> state >> parent) children[parent].push_back(pid);
    }
    closedir(proc);
  }
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i)
    for (pid_t child : children[tree[i]]) tree.push_back(child);
  return tree;
}

// VmRSS of one process in KiB; 0 once it is gone.
long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  return 0;
}

long tree_resident_kib(pid_t root) {
  long total = 0;
  for (pid_t pid : process_tree(root)) total += resident_kib(pid);
  return total;
}

// The largest summed resident size of one run, in MiB.
double one_run(const std::vector<std::string>& argv, const TempHome& home, std::chrono::milliseconds settle) {
  const auto start = Clock::now();
  Child child(argv, {.pipe_stderr = true, .environment = home.environment()});
  long peak = 0;
  std::optional<Clock::time_point> replied;
  std::string seen;
  while (!replied || Clock::now() - *replied < settle) {
    if (!replied) {
      if (Clock::now() - start > kMarkerTimeout) die(argv[0] + " never reported its first reply; its stderr:\n" + seen);
      if (auto line = child.stderr_line(std::chrono::milliseconds(20))) {
        if (*line == "first reply") replied = Clock::now();
        seen += *line + "\n";
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    peak = std::max(peak, tree_resident_kib(child.pid()));
  }
  child.finish(std::chrono::milliseconds(0));
  return static_cast<double>(peak) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = int_option(argc, argv, "--runs", 5);
  const auto settle = std::chrono::milliseconds(int_option(argc, argv, "--settle-ms", 3000));
  const std::string shell = option(argc, argv, "--shell", QUILLO_BENCH_SHELL);
  const std::string bare = option(argc, argv, "--bare", QUILLO_BENCH_BARE);
  const std::string dist = option(argc, argv, "--dist", QUILLO_BENCH_DIST);
  if (shell.empty() || bare.empty() || dist.empty()) die("pass --shell, --bare and --dist");
  if (!std::getenv("DISPLAY")) die("bench_memory needs an X display (bench/run starts Xvfb)");

  TempHome home;
  const ProgramPair programs{{
      {"quillo", {shell, "--report-first-reply"}},
      {"bare", {bare, "--dist", dist, "--report-first-reply"}},
  }};
  auto samples = alternate_samples(
      programs, runs, [&](const std::vector<std::string>& command) { return one_run(command, home, settle); });

  const Stats shell_stats = stats_of(samples["quillo"]);
  const Stats bare_stats = stats_of(samples["bare"]);
  std::printf("peak resident memory of all processes, first reply + %lld ms (gtk, %d runs each)\n",
              static_cast<long long>(settle.count()), runs);
  for (const auto& [name, s] : {std::pair{"quillo", shell_stats}, std::pair{"bare", bare_stats}})
    std::printf("  %-8s median %8.1f MiB   min %8.1f MiB   max %8.1f MiB\n", name, s.median, s.min, s.max);
  const double ratio = shell_stats.median / bare_stats.median;
  std::printf("  ratio quillo/bare (median) %.2f\n", ratio);
  summary("peak resident memory, all processes (MiB)", format("%.1f", shell_stats.median),
          format("%.1f", bare_stats.median), ratio);
  return 0;
}
