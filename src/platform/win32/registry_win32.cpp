// The registry through RegOpenKeyExW, RegQueryValueExW and RegEnumKeyExW.
#include <windows.h>

#include <utility>

#include "platform/os/registry.h"
#include "platform/win32/win32_text.h"

namespace quillo::platform {
namespace {

using win32::to_utf8;
using win32::to_wide;

// Opens a key for reading and closes it when the scope ends. A failed open leaves get() null, so
// callers test that and cannot tell a missing key from a refused one.
class OpenKey {
 public:
  OpenKey(RegistryRoot root, std::string_view path) {
    const HKEY base = root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    if (RegOpenKeyExW(base, to_wide(path).c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~OpenKey() {
    if (key_) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

class SystemRegistry final : public RegistryReader {
 public:
  // Asks for the type and size first, then reads into a buffer of that size. A missing key or
  // value, another type or a failed read all give nullopt. REG_EXPAND_SZ text is returned as
  // stored, with its %NAME% parts not expanded.
  std::optional<std::string> string_value(RegistryRoot root, std::string_view key_path,
                                          std::string_view name) const override {
    const OpenKey key(root, key_path);
    if (!key.get()) return std::nullopt;
    const std::wstring value_name = to_wide(name);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), value_name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
      return std::nullopt;
    // The value may grow between two calls: ask again with the size it has now.
    for (int attempt = 0; attempt < 4; ++attempt) {
      if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
      // The registry counts bytes and the string counts wchar_t units. Dividing and adding one
      // leaves room for an odd size too: 7 bytes give 4 units, which is 8 bytes.
      std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
      DWORD capacity = static_cast<DWORD>(text.size() * sizeof(wchar_t));
      const LSTATUS status = RegQueryValueExW(key.get(), value_name.c_str(), nullptr, &type,
                                              reinterpret_cast<BYTE*>(text.data()), &capacity);
      if (status == ERROR_MORE_DATA) {
        // On ERROR_MORE_DATA the call has put the needed byte count into capacity, which sizes the
        // next attempt's buffer.
        size = capacity;
        continue;
      }
      if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
      // Stored strings may or may not end in NULs.
      text.resize(capacity / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      return to_utf8(text);
    }
    return std::nullopt;
  }

  std::vector<std::string> subkey_names(RegistryRoot root, std::string_view key_path) const override {
    std::vector<std::string> names;
    const OpenKey key(root, key_path);
    if (!key.get()) return names;
    for (DWORD index = 0;; ++index) {
      wchar_t name[256];  // a key name has at most 255 characters
      // The call overwrites length with the name's length without its NUL, so the full buffer size
      // must be set again on every pass.
      DWORD length = static_cast<DWORD>(std::size(name));
      const LSTATUS status = RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
      // ERROR_MORE_DATA skips just that entry, since the index still advances; another failure
      // ends the loop and keeps the names collected so far.
      if (status == ERROR_SUCCESS)
        names.push_back(to_utf8(std::wstring_view(name, length)));
      else if (status != ERROR_MORE_DATA)
        break;  // the end, or an enumeration that cannot go on
    }
    return names;
  }
};

}  // namespace

// Built on first use and shared by all callers; it holds no fields, and each query opens and
// closes its own key.
const RegistryReader& system_registry() {
  static const SystemRegistry registry;
  return registry;
}

}  // namespace quillo::platform
