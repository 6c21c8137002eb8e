#pragma once
// Secrets at rest: the current user's data protection. A protected value is text
// that can always be told apart from a clear one, so stored clear values written
// before protection existed (or by other tools) stay readable.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quillo::platform {

// Where a protector's key stands.
enum class KeyState {
  Absent,  // none yet: the first value that needs it makes it
  Loaded,  // read from where it is kept
  Made,    // made by this protector because there was none: values sealed before are lost
};

class DataProtector {
 public:
  virtual ~DataProtector() = default;
  // Reads the key if that has not happened yet; never makes one. Fails, with a text
  // that names where the key is kept, when the key is there but cannot be read.
  virtual Result<KeyState> key_state() const = 0;
  // The protected text form of `clear`.
  virtual Result<std::string> protect(std::string_view clear) const = 0;
  // The clear text of a protected value; text not in the protected form comes back
  // unchanged. Fails when a protected value cannot be turned back (another user's key,
  // damaged text).
  virtual Result<std::string> unprotect(std::string_view stored) const = 0;
};

// A per-user random key kept in `key_file` (mode 0600), created on first use; when
// several processes start at once they all end up with the one key that was written
// first. The protected form is "qp1:" + Base64(nonce | XChaCha20-Poly1305 ciphertext).
std::shared_ptr<DataProtector> make_key_file_protector(std::filesystem::path key_file);

// The current user's protector for the application whose data folder is
// `app_data_dir`: one instance per folder for the life of the process.
std::shared_ptr<DataProtector> user_data_protector(const std::filesystem::path& app_data_dir);

}  // namespace quillo::platform
