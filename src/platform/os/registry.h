#pragma once
// Read-only access to the Windows registry, as text. Other systems have no
// registry: there every read finds nothing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::platform {

enum class RegistryRoot { CurrentUser, LocalMachine };

class RegistryReader {
 public:
  virtual ~RegistryReader() = default;
  // The string value `name` of the key at `key_path` (separators "\"), the key
  // opened for reading; none when the key cannot be opened or the value is
  // missing or not a string.
  virtual std::optional<std::string> string_value(RegistryRoot root, std::string_view key_path,
                                                  std::string_view name) const = 0;
  // The names of the key's subkeys in the order the registry gives them; empty
  // when the key cannot be opened. Names that cannot be read are left out.
  virtual std::vector<std::string> subkey_names(RegistryRoot root, std::string_view key_path) const = 0;
};

// This system's registry.
const RegistryReader& system_registry();

// The full path of the running executable, UTF-8 (characters that cannot be
// represented are replaced); none when the system does not tell.
std::optional<std::string> running_executable_path();

}  // namespace quillo::platform
