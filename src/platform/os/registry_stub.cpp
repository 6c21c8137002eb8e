// Not Windows: no registry, so every read finds nothing.
#include "platform/os/process_runner.h"
#include "platform/os/registry.h"

namespace quillo::platform {
namespace {

// Keeps no state and ignores its parameters, so one instance can serve all callers and threads.
class EmptyRegistry final : public RegistryReader {
 public:
  std::optional<std::string> string_value(RegistryRoot, std::string_view, std::string_view) const override {
    return std::nullopt;
  }
  std::vector<std::string> subkey_names(RegistryRoot, std::string_view) const override { return {}; }
};

}  // namespace

const RegistryReader& system_registry() {
  // Built on the first call and kept until the process ends, so the returned reference stays
  // valid.
  static const EmptyRegistry registry;
  return registry;
}

// Reduces a failure of current_executable to nullopt; its error text is dropped.
std::optional<std::string> running_executable_path() {
  auto path = current_executable();
  if (!path) return std::nullopt;
  return path->string();
}

}  // namespace quillo::platform
