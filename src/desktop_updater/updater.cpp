/*
 * Turns the "updater" plugin entry into checked settings and caches them, with the application's
 * name and version, in UpdaterComponent. read_updater_settings stops at the first bad value and
 * names the setting in the error. The component loads its configuration at most once, either from
 * its constructor or on the first call of config().
 */
#include "desktop_updater/updater.h"

#include "common/json_description.h"
#include "context/app_context.h"

namespace quillo::desktop_updater {
namespace {

Result<std::vector<std::string>> string_list(const nlohmann::json& value, const char* key) {
  if (!value.is_array())
    return fail(std::string("updater setting `") + key + "`: " + invalid_type_text(value, "a sequence"));
  std::vector<std::string> list;
  for (const auto& item : value) {
    if (!item.is_string())
      return fail(std::string("updater setting `") + key + "`: " + invalid_type_text(item, "a string"));
    list.push_back(item.get<std::string>());
  }
  return list;
}

}  // namespace

Result<UpdaterSettings> read_updater_settings(const nlohmann::json& entry) {
  if (!entry.is_object()) return fail("updater settings: " + invalid_type_text(entry, "a map"));
  UpdaterSettings settings;
  // An explicit null is not the same as a missing key here: string_list refuses it. The same holds
  // for "installerArgs", whereas null for "requireSignedVersion" or "windows" keeps the defaults.
  if (const auto it = entry.find("endpoints"); it != entry.end())
    settings.endpoints = QUILLO_TRY(string_list(*it, "endpoints"));
  const auto pubkey = entry.find("pubkey");
  if (pubkey == entry.end()) return fail("updater settings: missing field `pubkey`");
  if (!pubkey->is_string()) return fail("updater setting `pubkey`: " + invalid_type_text(*pubkey, "a string"));
  settings.pubkey = pubkey->get<std::string>();
  if (const auto it = entry.find("requireSignedVersion"); it != entry.end() && !it->is_null()) {
    if (!it->is_boolean())
      return fail("updater setting `requireSignedVersion`: " + invalid_type_text(*it, "a boolean"));
    settings.require_signed_version = it->get<bool>();
  }
  if (const auto windows = entry.find("windows"); windows != entry.end() && !windows->is_null()) {
    if (!windows->is_object()) return fail("updater setting `windows`: " + invalid_type_text(*windows, "a map"));
    if (const auto mode = windows->find("installMode"); mode != windows->end()) {
      // A value that is not a string becomes empty text, matches no mode and so reaches the same
      // error, which describes the original value.
      const std::string text = mode->is_string() ? mode->get<std::string>() : "";
      if (text == "basicUi")
        settings.install_mode = platform::InstallMode::BasicUi;
      else if (text == "quiet")
        settings.install_mode = platform::InstallMode::Quiet;
      else if (text == "passive")
        settings.install_mode = platform::InstallMode::Passive;
      else
        return fail("updater setting `installMode`: expected one of `basicUi`, `quiet`, `passive`, found " +
                    describe_json_value(*mode));
    }
    if (const auto args = windows->find("installerArgs"); args != windows->end())
      settings.installer_args = QUILLO_TRY(string_list(*args, "installerArgs"));
  }
  return settings;
}

UpdaterComponent::UpdaterComponent() = default;

UpdaterComponent::UpdaterComponent(UpdaterConfig config) {
  // Going through call_once uses up the flag, so config() later skips its own loading and never
  // looks at the application context.
  std::call_once(loaded_, [&] { config_ = std::move(config); });
}

Result<UpdaterConfig> UpdaterComponent::config(const platform::App& app) const {
  // The whole Result is stored, failures included, so a missing context or bad setting is reported
  // again on later calls without a new attempt. Concurrent first callers wait for the one that
  // loads. Only an exception leaves the flag unset, and then the next call tries again.
  std::call_once(loaded_, [&] {
    config_ = [&]() -> Result<UpdaterConfig> {
      if (!app.has_context<context::GeneratedAppContext>())
        return fail("updater settings: the application has no context");
      const auto& context = app.context<context::GeneratedAppContext>();
      const auto entry = context.config.plugins.find("updater");
      if (entry == context.config.plugins.end())
        return fail("updater settings: the plugin configuration has no `updater` entry");
      return UpdaterConfig{context.package.name, context.config.version, QUILLO_TRY(read_updater_settings(*entry))};
    }();
  });
  // Returns a copy, so callers can keep or move it without affecting the cached one.
  return *config_;
}

}  // namespace quillo::desktop_updater
