#pragma once
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace quillo::testing {

// How much slower than an idle four-core machine this one runs, from the cores this
// process may use and the load on them (QUILLO_TIME_FACTOR overrides): the rule the
// script suites' waits use (tests/waiting.mjs). A deadline on a path that should succeed
// scales by it; one whose expiry is the point does not.
inline double time_factor() {
  if (const char* given = std::getenv("QUILLO_TIME_FACTOR")) {
    char* end = nullptr;
    const double value = std::strtod(given, &end);
    if (end != given && value > 0) return value;
  }
  double cores = std::max(1u, std::thread::hardware_concurrency());
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) cores = CPU_COUNT(&set);
  double load = 0;
  if (getloadavg(&load, 1) != 1) load = 0;
  return std::min(12.0, std::max(1.0, 4 / cores) * std::max(1.0, load / cores));
}

template <class Rep, class Period>
std::chrono::milliseconds scaled(std::chrono::duration<Rep, Period> deadline) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline).count();
  return std::chrono::milliseconds(static_cast<long long>(ms * time_factor() + 0.999));
}

}  // namespace quillo::testing
