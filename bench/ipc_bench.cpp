// Round trips through the headless dispatcher:
//  - in process: App + HeadlessBackend routing "plugin:app|version" to the app
//    plugin, against answering the same request's responder directly;
//  - out of process: invoke lines ping-ponged with `quillo --headless` over the
//    driver protocol, against the same lines ping-ponged with an echo child.
//
//   bench_ipc [--samples N] [--rounds N] [--inproc-rounds N] [--shell PATH]
#include <sched.h>
#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "platform/core/app.h"
#include "platform/headless/headless_backend.h"
#include "platform/plugins/core_plugins.h"

namespace {

using namespace quillo;
using namespace quillo::bench;

constexpr std::chrono::seconds kLineTimeout{10};

struct Rates {
  std::vector<double> measured;
  std::vector<double> baseline;
};

void report(const std::string& what, const std::string& measured_name, const std::string& baseline_name,
            const Rates& rates, int rounds) {
  const Stats m = stats_of(rates.measured);
  const Stats b = stats_of(rates.baseline);
  std::printf("%s (%zu samples of %d round trips)\n", what.c_str(), rates.measured.size(), rounds);
  for (const auto& [name, s] : {std::pair{measured_name, m}, std::pair{baseline_name, b}})
    std::printf("  %-22s median %12.0f /s  (%8.2f us each)   min %12.0f /s   max %12.0f /s\n", name.c_str(), s.median,
                1e6 / s.median, s.min, s.max);
  std::printf("  ratio %s/%s (median rate) %.3f\n", measured_name.c_str(), baseline_name.c_str(), m.median / b.median);
  summary(what + ", round trips/s", format("%.0f", m.median), format("%.0f", b.median), m.median / b.median);
}

// ---- in process ---------------------------------------------------------------

struct Quiet final : platform::headless::HeadlessObserver {
  void window_changed(const platform::WindowState&, bool) override {}
  void delivered(const std::string&, const nlohmann::ordered_json&) override {}
  void ready() override {}
};

platform::InvokeRequest version_request() {
  return {"main", "app://localhost", "plugin:app|version", nlohmann::json::object()};
}

// Rounds per second through `send`, which gets each request and its responder.
template <class Send>
double rate_of(int rounds, Send send) {
  int answered = 0;
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    send(version_request(), platform::Responder([&answered](platform::Reply reply) {
           if (reply.ok && reply.value == "1.4.3") ++answered;
         }));
  }
  const double ms = ms_since(start);
  if (answered != rounds) die("in-process: " + std::to_string(rounds - answered) + " requests went unanswered");
  return rounds / ms * 1000.0;
}

Rates in_process(int samples, int rounds) {
  auto owned = std::make_unique<platform::headless::HeadlessBackend>(std::make_shared<Quiet>());
  platform::headless::HeadlessBackend& backend = *owned;
  platform::AppBuilder builder;
  builder.plugin(platform::plugins::app_plugin()).plugin(platform::plugins::event_plugin());
  Rates rates;
  builder.setup([&](platform::App& app) -> Status {
    QUILLO_TRY_STATUS(app.backend().create_window({.label = "main"}));
    // Runs once the backend has its host, so invoke() takes the real route.
    app.loop().post([&] {
      auto dispatched = [&](platform::InvokeRequest r, platform::Responder p) {
        backend.invoke(std::move(r), std::move(p));
      };
      auto direct = [](platform::InvokeRequest, platform::Responder p) { p.resolve("1.4.3"); };
      rate_of(rounds, dispatched);  // warm-up
      rate_of(rounds, direct);
      for (int i = 0; i < samples; ++i) {
        rates.measured.push_back(rate_of(rounds, dispatched));
        rates.baseline.push_back(rate_of(rounds, direct));
      }
      app.loop().exit(0);
    });
    return {};
  });
  auto app = builder.build(std::move(owned), platform::AppInfo{"奎洛", "1.4.3", "com.vellik.quillo.desktop"}, {});
  if (!app) die("cannot build the application: " + app.error());
  if ((*app)->run() != 0) die("in-process: the loop ended with an error");
  return rates;
}

// ---- out of process -----------------------------------------------------------

// Reads lines until the answer to `id`; the driver also sends window messages.
void await_answer(Child& child, long long id) {
  for (;;) {
    const auto line = child.stdout_line(kLineTimeout);
    if (!line) die("no answer to request " + std::to_string(id));
    const nlohmann::json message = nlohmann::json::parse(*line, nullptr, false);
    if (message.is_object() && message.value("id", -1LL) == id) {
      if (message.value("op", "") == "reply" && message.value("value", "") != "1.4.3")
        die("unexpected answer " + *line);
      return;
    }
  }
}

double ping_pong(Child& child, long long& next_id, int rounds) {
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    const long long id = next_id++;
    const std::string line = R"({"op":"invoke","id":)" + std::to_string(id) +
                             R"(,"window":"main","origin":"app://localhost","cmd":"plugin:app|version","args":{}})"
                             "\n";
    if (!child.write_all(line)) die("the child closed its input");
    await_answer(child, id);
  }
  return rounds / ms_since(start) * 1000.0;
}

std::vector<int> allowed_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

bool pin_to(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

Rates out_of_process(const std::string& shell, int samples, int rounds) {
  TempHome home;
  // Both children share one CPU and this process keeps another, so every round trip of
  // either crosses the same boundary. Left to the scheduler, the echo child often ran on
  // this process's CPU and answered without a wake-up while the driver did not, and the
  // baseline swung fivefold between runs.
  const std::vector<int> cpus = allowed_cpus();
  const bool pinned = cpus.size() >= 2 && pin_to(cpus[1]);
  if (pinned) std::printf("driver protocol: children on CPU %d, the benchmark on CPU %d\n", cpus[1], cpus[0]);
  Child driver({shell, "--headless"}, {.pipe_stdin = true, .pipe_stdout = true, .environment = home.environment()});
  for (;;) {
    const auto line = driver.stdout_line(kLineTimeout);
    if (!line) die(shell + " --headless never became ready");
    if (line->find(R"("op":"ready")") != std::string::npos) break;
  }
  Child echo({"/proc/self/exe", "--echo-child"}, {.pipe_stdin = true, .pipe_stdout = true});
  if (pinned && !pin_to(cpus[0])) die("cannot move the benchmark to its own CPU");

  long long driver_id = 1, echo_id = 1;
  ping_pong(driver, driver_id, rounds);  // warm-up
  ping_pong(echo, echo_id, rounds);
  Rates rates;
  for (int i = 0; i < samples; ++i) {
    rates.measured.push_back(ping_pong(driver, driver_id, rounds));
    rates.baseline.push_back(ping_pong(echo, echo_id, rounds));
  }
  driver.close_stdin();
  echo.close_stdin();
  if (driver.finish(kLineTimeout) != 0) std::fprintf(stderr, "note: the driver did not exit cleanly\n");
  echo.finish(kLineTimeout);
  return rates;
}

int echo_child() {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(0, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(1, buffer + done, static_cast<size_t>(n - done));
      if (w <= 0) return 1;
      done += w;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--echo-child") return echo_child();
  const int samples = int_option(argc, argv, "--samples", 15);
  const int rounds = int_option(argc, argv, "--rounds", 5000);
  const int inproc_rounds = int_option(argc, argv, "--inproc-rounds", 200000);
  const std::string shell = option(argc, argv, "--shell", QUILLO_BENCH_SHELL);

  report("headless dispatcher, in process", "dispatcher", "direct-responder", in_process(samples, inproc_rounds),
         inproc_rounds);
  if (shell.empty()) {
    std::printf("driver protocol: skipped (pass --shell <build/quillo>)\n");
    return 0;
  }
  report("driver protocol, out of process", "driver", "pipe-echo", out_of_process(shell, samples, rounds), rounds);
  return 0;
}
