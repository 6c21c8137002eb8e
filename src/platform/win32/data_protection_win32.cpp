// Secrets at rest through DPAPI for the current user (CryptProtectData).
#include <dpapi.h>
#include <windows.h>

#include "common/base64.h"
#include "platform/os/data_protection.h"
#include "platform/win32/win32_text.h"

namespace quillo::platform {
namespace {

// Marks a value as sealed. `unprotect` relies on it to tell sealed text from plain text, so
// changing it would make stored values come back still encrypted.
constexpr std::string_view kPrefix = "qd1:";

class DpapiProtector final : public DataProtector {
 public:
  Result<std::string> protect(std::string_view clear) const override {
    // `DATA_BLOB` has no const form, hence the cast; the input is only read.
    DATA_BLOB in{static_cast<DWORD>(clear.size()), reinterpret_cast<BYTE*>(const_cast<char*>(clear.data()))};
    DATA_BLOB out{};
    // Forbidding UI makes the call fail where it would otherwise show a prompt.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
      return fail("encrypt failed: " + win32::error_text(GetLastError()));
    // The system allocates the output, so it is copied and then released with `LocalFree`.
    const std::string sealed(reinterpret_cast<const char*>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    return std::string(kPrefix) + base64_encode(sealed);
  }

  Result<std::string> unprotect(std::string_view stored) const override {
    // Text without the prefix, or with no valid base64 after it, comes back unchanged and not as a
    // failure.
    if (!stored.starts_with(kPrefix)) return std::string(stored);
    std::optional<std::string> sealed = base64_decode(stored.substr(kPrefix.size()));
    if (!sealed) return std::string(stored);
    DATA_BLOB in{static_cast<DWORD>(sealed->size()), reinterpret_cast<BYTE*>(sealed->data())};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
      return fail("decrypt failed: the value was not protected for this user or is damaged: " +
                  win32::error_text(GetLastError()));
    std::string clear(reinterpret_cast<const char*>(out.pbData), out.cbData);
    // This buffer holds the clear text, so it is wiped before its memory is given back.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return clear;
  }
};

}  // namespace

// DPAPI keys belong to the user, not to a folder: one protector serves them all.
std::shared_ptr<DataProtector> user_data_protector(const std::filesystem::path&) {
  static const auto protector = std::make_shared<DpapiProtector>();
  return protector;
}

}  // namespace quillo::platform
