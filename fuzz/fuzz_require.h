#pragma once
// The fuzz targets' check: a property that does not hold aborts with its text and
// the input it was seen on, so that libFuzzer keeps that input as a crash.
#include <cstdio>
#include <cstdlib>
#include <string_view>

inline void require(bool condition, const char* what, std::string_view detail = {}) {
  if (condition) return;
  if (detail.empty())
    std::fprintf(stderr, "%s\n", what);
  else
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}
