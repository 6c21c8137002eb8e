#pragma once
// Whether Windows lets this program use the microphone or the camera (the
// consent store in the registry), and the Settings page for each device.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/core/app.h"
#include "platform/os/privacy_settings.h"
#include "platform/os/registry.h"

namespace quillo::shell {

enum class Consent { Enabled, Disabled, NotDetermined };
// "enabled", "disabled", "not_determined".
std::string_view consent_text(Consent consent);

struct PrivacyDevice {
  std::string_view consent_key;  // the consent store's key name
  platform::PrivacySettingsPage settings_page;
};
// `kind` after trimming, compared exactly: "microphone" or "camera".
std::optional<PrivacyDevice> privacy_device(std::string_view kind);

// Trimmed and ASCII-lower-cased, then "allow", "deny", "systemdeny",
// "denybypolicy" or "prompt"; any other text is none.
std::optional<Consent> normalize_consent_value(std::string_view value);

std::string consent_device_key(std::string_view consent_key);
// The device key followed by "\NonPackaged": one subkey per desktop program.
std::string consent_app_key(std::string_view consent_key);

// The string value "Value" of the key.
std::optional<std::string> read_consent_value(const platform::RegistryReader& registry, platform::RegistryRoot root,
                                              std::string_view key_path);

// The consent that the desktop-app key under `root` holds for the program at
// `executable_path`: the best-matching entry with a usable value.
std::optional<Consent> find_app_consent_value(const platform::RegistryReader& registry, platform::RegistryRoot root,
                                              std::string_view consent_key,
                                              const std::optional<std::string>& executable_path);

// "disabled", "enabled", "not_determined" or "unsupported"; never fails.
std::string_view privacy_permission_status(const platform::RegistryReader& registry,
                                           const std::optional<std::string>& executable_path, std::string_view kind);

using PrivacySettingsOpener = std::function<Result<bool>(platform::PrivacySettingsPage)>;
// False for an unsupported kind, without opening anything.
Result<bool> open_privacy_settings(std::string_view kind, const PrivacySettingsOpener& open);

Result<nlohmann::ordered_json> get_windows_privacy_permission_status(platform::App& app,
                                                                     const platform::InvokeRequest& request);
Result<nlohmann::ordered_json> open_windows_privacy_settings(platform::App& app,
                                                             const platform::InvokeRequest& request);

}  // namespace quillo::shell
