#pragma once
// The most memory a piece of work added at any one moment while it ran. Under
// AddressSanitizer: live heap bytes, counted by the sanitizer's allocation hooks (its
// resident memory holds shadow and quarantine besides). Elsewhere: the resident
// high-water mark, reset before the work.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <fstream>
#include <functional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}
#endif

namespace quillo::testing {

#if defined(__SANITIZE_ADDRESS__)

namespace heap {
inline std::atomic<long long> live{0};
inline std::atomic<long long> peak{0};
inline void allocated(const volatile void*, std::size_t size) {
  const long long now = live += static_cast<long long>(size);
  for (long long seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
  }
}
inline void freed(const volatile void* pointer) {
  live -= static_cast<long long>(__sanitizer_get_allocated_size(pointer));
}
}  // namespace heap

inline std::size_t peak_memory_of(const std::function<void()>& work) {
  [[maybe_unused]] static const int installed = __sanitizer_install_malloc_and_free_hooks(heap::allocated, heap::freed);
  const long long start = heap::live.load();
  heap::peak = start;
  work();
  return static_cast<std::size_t>(std::max(0LL, heap::peak.load() - start));
}

#else

inline std::size_t status_bytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field)) return std::stoull(line.substr(field.size())) * 1024;
  return 0;
}

inline std::size_t peak_memory_of(const std::function<void()>& work) {
  std::ofstream("/proc/self/clear_refs") << "5";  // resets the high-water mark to the current size
  const std::size_t start = status_bytes("VmRSS:");
  work();
  const std::size_t peak = status_bytes("VmHWM:");
  return peak > start ? peak - start : 0;
}

#endif

}  // namespace quillo::testing
