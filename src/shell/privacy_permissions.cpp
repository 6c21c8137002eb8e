/*
 * Works out whether the microphone or camera is allowed by reading consent values from the
 * registry, and opens the matching settings page through a function the caller passes in. A status
 * query maps the kind to a device key, reads the general values under both roots, and then looks
 * for the program's own entry. Any general denial wins at once, an own entry comes next, and a
 * general allow counts last. The registry reader and the executable path are parameters, and only
 * the command functions at the end supply the real ones.
 */
#include "shell/privacy_permissions.h"

#include <algorithm>
#include <array>

#include "common/text.h"
#include "platform/core/command_args.h"

namespace quillo::shell {
namespace {

using platform::RegistryRoot;

// Ends in a backslash because the device's key name is appended directly.
constexpr std::string_view kConsentStore =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\";
constexpr std::string_view kAppKeySuffix = "\\NonPackaged";
constexpr std::string_view kValueName = "Value";

// Changes only A to Z, whatever the locale, so the bytes of non-ASCII characters in a path stay as
// they are.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

std::string replace_all(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

// The last component of a Windows path; none for a path that ends in a root.
std::optional<std::string> file_name(std::string_view path) {
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
  // "C:\Apps\Tool.exe" gives "Tool.exe"; text without a separator is taken whole.
  const std::size_t separator = path.find_last_of("\\/");
  const std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
  // "C:" names a drive, not a file.
  if (name.empty() || name == ".." || (name.size() == 2 && name[1] == ':')) return std::nullopt;
  return std::string(name);
}

// The program's identity as consent entries are matched against it.
struct ProgramIdentity {
  std::string path;  // lower-cased
  std::string key;   // the path with "#" for "\"
  std::string file;  // the lower-cased last component
};

// None when there is no path or it has no file name. This also keeps an empty file name out of
// match_rank, where every entry would end with it.
std::optional<ProgramIdentity> program_identity(const std::optional<std::string>& executable_path) {
  if (!executable_path) return std::nullopt;
  const auto file = file_name(*executable_path);
  if (!file) return std::nullopt;
  ProgramIdentity identity;
  identity.path = ascii_lower(*executable_path);
  // "C:\Apps\Tool.exe" becomes "c:#apps#tool.exe". It is built from the lower-cased path because
  // match_rank lower-cases the entry name as well.
  identity.key = replace_all(identity.path, '\\', '#');
  identity.file = ascii_lower(*file);
  return identity;
}

// 3 for this very program, 2 for a key or path that holds it, 1 for the same file
// name elsewhere, 0 for no match.
int match_rank(std::string_view subkey, const ProgramIdentity& program) {
  const std::string name = ascii_lower(subkey);
  // Undoes the "#" form so that an entry can be compared as a path too. For the program
  // C:\Apps\Tool.exe, the entry "C:#Apps#Tool.exe" ranks 3 and "D:#Old#Tool.exe" ranks 1.
  const std::string path_form = replace_all(name, '#', '\\');
  if (name == program.key || path_form == program.path) return 3;
  if (name.find(program.key) != std::string::npos || path_form.ends_with(program.path)) return 2;
  if (name.ends_with(program.file) || path_form.ends_with(program.file)) return 1;
  return 0;
}

}  // namespace

std::string_view consent_text(Consent consent) {
  switch (consent) {
    case Consent::Enabled:
      return "enabled";
    case Consent::Disabled:
      return "disabled";
    // Leaves the switch for the shared return below, which also answers for a value outside the
    // enumeration.
    case Consent::NotDetermined:
      break;
  }
  return "not_determined";
}

std::optional<PrivacyDevice> privacy_device(std::string_view kind) {
  kind = trim_text(kind);
  if (kind == "microphone") return PrivacyDevice{"microphone", platform::PrivacySettingsPage::Microphone};
  if (kind == "camera") return PrivacyDevice{"webcam", platform::PrivacySettingsPage::Webcam};
  return std::nullopt;
}

std::optional<Consent> normalize_consent_value(std::string_view value) {
  const std::string text = ascii_lower(trim_text(value));
  if (text == "allow") return Consent::Enabled;
  if (text == "deny" || text == "systemdeny" || text == "denybypolicy") return Consent::Disabled;
  if (text == "prompt") return Consent::NotDetermined;
  // Unknown text is none rather than NotDetermined, so callers can pass over it instead of taking
  // it for an answer.
  return std::nullopt;
}

std::string consent_device_key(std::string_view consent_key) {
  return std::string(kConsentStore) + std::string(consent_key);
}

std::string consent_app_key(std::string_view consent_key) {
  return consent_device_key(consent_key) + std::string(kAppKeySuffix);
}

std::optional<std::string> read_consent_value(const platform::RegistryReader& registry, RegistryRoot root,
                                              std::string_view key_path) {
  return registry.string_value(root, key_path, kValueName);
}

std::optional<Consent> find_app_consent_value(const platform::RegistryReader& registry, RegistryRoot root,
                                              std::string_view consent_key,
                                              const std::optional<std::string>& executable_path) {
  const auto program = program_identity(executable_path);
  if (!program) return std::nullopt;
  const std::string app_key = consent_app_key(consent_key);
  int held_rank = 0;
  std::optional<Consent> held;
  // Every entry is looked at: a later one may match better.
  for (const std::string& name : registry.subkey_names(root, app_key)) {
    const int rank = match_rank(name, *program);
    // Because equal ranks are skipped too, the first usable entry of a given rank is kept.
    if (rank <= held_rank) continue;  // no match, or no better than the one held
    const auto value = read_consent_value(registry, root, app_key + "\\" + name);
    const auto consent = value ? normalize_consent_value(*value) : std::nullopt;
    // The rank is raised only after the value proves usable. An exact match with unknown text
    // therefore does not block a file-name match that says "allow".
    if (!consent) continue;
    held_rank = rank;
    held = consent;
  }
  return held;
}

std::string_view privacy_permission_status(const platform::RegistryReader& registry,
                                           const std::optional<std::string>& executable_path, std::string_view kind) {
  const auto device = privacy_device(kind);
  if (!device) return "unsupported";
  const std::string device_key = consent_device_key(device->consent_key);
  const std::string app_key = consent_app_key(device->consent_key);
  // Both the device keys and the desktop-app keys are read, each for the user and for the machine.
  const std::array<std::optional<std::string>, 4> values = {
      read_consent_value(registry, RegistryRoot::CurrentUser, device_key),
      read_consent_value(registry, RegistryRoot::LocalMachine, device_key),
      read_consent_value(registry, RegistryRoot::CurrentUser, app_key),
      read_consent_value(registry, RegistryRoot::LocalMachine, app_key),
  };
  bool any_enabled = false;
  for (const auto& value : values) {
    const auto consent = value ? normalize_consent_value(*value) : std::nullopt;
    // One denial settles the result, even if another of the four values allows access or the
    // program's own entry does.
    if (consent == Consent::Disabled) return consent_text(Consent::Disabled);
    any_enabled = any_enabled || consent == Consent::Enabled;
  }
  // The program's own entry outranks a general "allow".
  for (const RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
    // The user's entry is tried before the machine's. An own "prompt" also ends the search here,
    // giving "not_determined" even when any_enabled is true.
    if (const auto own = find_app_consent_value(registry, root, device->consent_key, executable_path))
      return consent_text(*own);
  }
  // Reached when neither root has a usable entry for the program; absent and unknown values count
  // as not determined.
  return consent_text(any_enabled ? Consent::Enabled : Consent::NotDetermined);
}

Result<bool> open_privacy_settings(std::string_view kind, const PrivacySettingsOpener& open) {
  const auto device = privacy_device(kind);
  if (!device) return false;
  // The opener's result is passed on unchanged, so an error from it reaches the caller.
  return open(device->settings_page);
}

Result<nlohmann::ordered_json> get_windows_privacy_permission_status(platform::App&,
                                                                     const platform::InvokeRequest& request) {
  const std::string kind = QUILLO_TRY(platform::CommandArgs(request).text("kind"));
  // An unsupported kind is a normal answer here; only an argument that does not decode makes the
  // command fail.
  return std::string(privacy_permission_status(platform::system_registry(), platform::running_executable_path(), kind));
}

Result<nlohmann::ordered_json> open_windows_privacy_settings(platform::App&, const platform::InvokeRequest& request) {
  const std::string kind = QUILLO_TRY(platform::CommandArgs(request).text("kind"));
  return QUILLO_TRY(open_privacy_settings(kind, platform::open_privacy_settings_page));
}

}  // namespace quillo::shell
