// Windows camera and microphone consent: the consent store's rules on a fake
// registry, and the two commands on the headless backend (no registry there).
#include <gtest/gtest.h>

#include <map>

#include "platform/core/app.h"
#include "platform/headless/headless_backend.h"
#include "platform/os/command_line.h"
#include "shell/privacy_permissions.h"

namespace quillo::shell {
namespace {

using nlohmann::json;
using platform::PrivacySettingsPage;
using platform::RegistryRoot;
constexpr RegistryRoot HKCU = RegistryRoot::CurrentUser;
constexpr RegistryRoot HKLM = RegistryRoot::LocalMachine;

// Keys by exact path; subkeys enumerate in the order they were added.
class FakeRegistry final : public platform::RegistryReader {
 public:
  // Creates the key (and its parents); `value` is its "Value", none for a key without one.
  void set(RegistryRoot root, const std::string& path, std::optional<std::string> value) {
    add_key(root, path).value = std::move(value);
  }

  std::optional<std::string> string_value(RegistryRoot root, std::string_view key_path,
                                          std::string_view name) const override {
    reads.emplace_back(root, std::string(key_path));
    auto found = keys_.find({root, std::string(key_path)});
    if (found == keys_.end() || name != "Value") return std::nullopt;
    return found->second.value;
  }
  std::vector<std::string> subkey_names(RegistryRoot root, std::string_view key_path) const override {
    reads.emplace_back(root, std::string(key_path));
    auto found = keys_.find({root, std::string(key_path)});
    return found == keys_.end() ? std::vector<std::string>{} : found->second.subkeys;
  }

  mutable std::vector<std::pair<RegistryRoot, std::string>> reads;

 private:
  struct Key {
    std::optional<std::string> value;
    std::vector<std::string> subkeys;
  };
  Key& add_key(RegistryRoot root, const std::string& path) {
    if (const std::size_t cut = path.rfind('\\'); cut != std::string::npos) {
      Key& parent = add_key(root, path.substr(0, cut));
      const std::string name = path.substr(cut + 1);
      if (std::find(parent.subkeys.begin(), parent.subkeys.end(), name) == parent.subkeys.end())
        parent.subkeys.push_back(name);
    }
    return keys_[{root, path}];
  }
  std::map<std::pair<RegistryRoot, std::string>, Key> keys_;
};

constexpr const char* kExe = "C:\\Program Files\\Quillo\\Quillo.exe";
constexpr const char* kDeviceKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\webcam";
const std::string kAppKey = std::string(kDeviceKey) + "\\NonPackaged";
// Entries under the desktop-app key, as Windows names them.
constexpr const char* kExact = "C:#Program Files#Quillo#Quillo.exe";        // rank 3
constexpr const char* kHolding = "##?#C:#Program Files#Quillo#Quillo.exe";  // rank 2: holds the program key
constexpr const char* kOtherCopy = "D:#Old#quillo.EXE";                     // rank 1: same file name
constexpr const char* kSecondCopy = "E:#Backup#Quillo.exe";                 // rank 1
constexpr const char* kSuffixOnly = "C:#Tools#myquillo.exe";                // rank 1: plain suffix
constexpr const char* kUnrelated = "C:#Other#other.exe";                    // no rank

struct Entry {
  RegistryRoot root;
  std::string path;
  std::optional<std::string> value;
};
Entry device(RegistryRoot root, std::optional<std::string> value) { return {root, kDeviceKey, std::move(value)}; }
Entry desktop(RegistryRoot root, std::optional<std::string> value) { return {root, kAppKey, std::move(value)}; }
Entry program(RegistryRoot root, const char* name, std::optional<std::string> value) {
  return {root, kAppKey + "\\" + name, std::move(value)};
}

TEST(PrivacyConsent, EveryListedCaseOnAFakeRegistry) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    const char* expected;
  };
  const Case cases[] = {
      {"no key or value at all", {}, "not_determined"},
      {"a device key allows", {device(HKCU, "Allow")}, "enabled"},
      {"a value with blanks and capitals counts", {device(HKLM, "ALLOW ")}, "enabled"},
      {"an unknown value counts as absent", {device(HKCU, "Ask")}, "not_determined"},
      {"an empty value counts as absent", {device(HKCU, "")}, "not_determined"},
      {"a device key that prompts", {device(HKCU, "Prompt")}, "not_determined"},
      {"deny under the user's device key", {device(HKCU, "Deny")}, "disabled"},
      {"system deny", {device(HKCU, "SystemDeny")}, "disabled"},
      {"deny by policy under the desktop-app key", {desktop(HKCU, "DenyByPolicy")}, "disabled"},
      {"the desktop-app key's own allow", {desktop(HKLM, "allow")}, "enabled"},
      {"a machine-wide deny beats the program's own allow",
       {device(HKCU, "Allow"), device(HKLM, "Deny"), program(HKCU, kExact, "Allow")},
       "disabled"},
      {"a deny under the machine's desktop-app key beats the program's allow",
       {desktop(HKLM, "Deny"), program(HKCU, kExact, "Allow")},
       "disabled"},
      {"the program's prompt outranks the devices' allow",
       {device(HKCU, "Allow"), device(HKLM, "Allow"), program(HKCU, kExact, "Prompt")},
       "not_determined"},
      {"the program's own deny decides", {device(HKCU, "Allow"), program(HKLM, kExact, "Deny")}, "disabled"},
      {"the user's entry decides before the machine's",
       {program(HKCU, kExact, "Allow"), program(HKLM, kExact, "Deny")},
       "enabled"},
      {"the user's deny decides before the machine's allow",
       {program(HKCU, kExact, "Deny"), program(HKLM, kExact, "Allow")},
       "disabled"},
      {"an unusable user entry leaves the machine's to decide",
       {device(HKCU, "Allow"), program(HKCU, kExact, "Ask"), program(HKLM, kExact, "Prompt")},
       "not_determined"},
      {"the exact entry beats another copy enumerated first",
       {program(HKCU, kOtherCopy, "Deny"), program(HKCU, kExact, "Allow")},
       "enabled"},
      {"of two copies of the same rank the first decides",
       {program(HKCU, kOtherCopy, "Deny"), program(HKCU, kSecondCopy, "Allow")},
       "disabled"},
      {"of two copies of the same rank the first decides, the other way",
       {program(HKCU, kSecondCopy, "Allow"), program(HKCU, kOtherCopy, "Deny")},
       "enabled"},
      {"an exact entry with an empty value does not count",
       {program(HKCU, kExact, ""), program(HKCU, kOtherCopy, "Deny")},
       "disabled"},
      {"an exact entry without a value does not count",
       {device(HKCU, "Allow"), program(HKCU, kExact, std::nullopt), program(HKCU, kOtherCopy, "Prompt")},
       "not_determined"},
      {"an entry holding the program key beats a copy",
       {program(HKCU, kOtherCopy, "Deny"), program(HKCU, kHolding, "Allow")},
       "enabled"},
      {"the exact entry beats one holding the program key",
       {program(HKCU, kHolding, "Deny"), program(HKCU, kExact, "Allow")},
       "enabled"},
      {"a later, lower entry does not replace the exact one",
       {program(HKCU, kExact, "Allow"), program(HKCU, kHolding, "Deny"), program(HKCU, kOtherCopy, "Deny")},
       "enabled"},
      {"a file name suffix needs no separator",
       {device(HKCU, "Allow"), program(HKCU, kSuffixOnly, "Deny")},
       "disabled"},
      {"another program's entry is passed over", {device(HKCU, "Allow"), program(HKCU, kUnrelated, "Deny")}, "enabled"},
  };
  for (const Case& c : cases) {
    FakeRegistry registry;
    for (const Entry& entry : c.entries) registry.set(entry.root, entry.path, entry.value);
    EXPECT_EQ(privacy_permission_status(registry, kExe, "camera"), c.expected) << c.name;
  }
}

TEST(PrivacyConsent, KindsAreTrimmedAndCaseSensitive) {
  FakeRegistry registry;
  registry.set(HKCU, kDeviceKey, "Allow");
  registry.set(HKCU, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\microphone",
               "Deny");
  EXPECT_EQ(privacy_permission_status(registry, kExe, " camera "), "enabled");
  for (const auto& [root, path] : registry.reads) EXPECT_NE(path.find("\\webcam"), std::string::npos) << path;
  EXPECT_EQ(privacy_permission_status(registry, kExe, "\tmicrophone\n"), "disabled");

  registry.reads.clear();
  for (const char* kind : {"Camera", "MICROPHONE", "webcam", "", "  ", "camera microphone"})
    EXPECT_EQ(privacy_permission_status(registry, kExe, kind), "unsupported") << kind;
  EXPECT_TRUE(registry.reads.empty()) << "an unsupported kind reads nothing";
}

TEST(PrivacyConsent, ReadsTheFourKeysThenTheProgramsEntries) {
  FakeRegistry registry;
  EXPECT_EQ(privacy_permission_status(registry, kExe, "camera"), "not_determined");
  const std::vector<std::pair<RegistryRoot, std::string>> expected = {
      {HKCU, kDeviceKey}, {HKLM, kDeviceKey}, {HKCU, kAppKey}, {HKLM, kAppKey}, {HKCU, kAppKey}, {HKLM, kAppKey}};
  EXPECT_EQ(registry.reads, expected);
}

TEST(PrivacyConsent, WithoutAProgramPathOnlyTheKeysCount) {
  FakeRegistry registry;
  registry.set(HKCU, kDeviceKey, "Allow");
  registry.set(HKCU, kAppKey + "\\" + kExact, "Deny");
  EXPECT_EQ(privacy_permission_status(registry, std::nullopt, "camera"), "enabled");
  EXPECT_EQ(find_app_consent_value(registry, HKCU, "webcam", std::nullopt), std::nullopt);
  EXPECT_EQ(find_app_consent_value(registry, HKCU, "webcam", "C:\\"), std::nullopt);
  EXPECT_EQ(find_app_consent_value(registry, HKCU, "webcam", kExe), Consent::Disabled);
  EXPECT_EQ(find_app_consent_value(registry, HKLM, "webcam", kExe), std::nullopt);
}

TEST(PrivacyConsent, NormalisedValues) {
  const std::pair<const char*, std::optional<Consent>> cases[] = {
      {"allow", Consent::Enabled},
      {" ALLOW ", Consent::Enabled},
      {"\u00a0Allow\u3000", Consent::Enabled},
      {"Deny", Consent::Disabled},
      {"SystemDeny", Consent::Disabled},
      {"denyByPolicy", Consent::Disabled},
      {"\tPrompt\n", Consent::NotDetermined},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"Ask", std::nullopt},
      {"allowed", std::nullopt},
      {"deny by policy", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(normalize_consent_value(text), expected) << text;
  EXPECT_EQ(consent_text(Consent::Enabled), "enabled");
  EXPECT_EQ(consent_text(Consent::Disabled), "disabled");
  EXPECT_EQ(consent_text(Consent::NotDetermined), "not_determined");
}

TEST(PrivacySettings, KindsOpenTheirFixedPages) {
  std::vector<PrivacySettingsPage> opened;
  const PrivacySettingsOpener opener = [&](PrivacySettingsPage page) -> Result<bool> {
    opened.push_back(page);
    return true;
  };
  EXPECT_EQ(open_privacy_settings(" camera ", opener), true);
  EXPECT_EQ(open_privacy_settings("microphone", opener), true);
  EXPECT_EQ(open_privacy_settings("Camera", opener), false);
  EXPECT_EQ(open_privacy_settings("ms-settings:privacy-webcam", opener), false);
  ASSERT_EQ(opened, (std::vector{PrivacySettingsPage::Webcam, PrivacySettingsPage::Microphone}));
  EXPECT_EQ(platform::privacy_settings_address(opened[0]), "ms-settings:privacy-webcam");
  EXPECT_EQ(platform::privacy_settings_address(opened[1]), "ms-settings:privacy-microphone");

  EXPECT_EQ(open_privacy_settings("camera", [](PrivacySettingsPage) -> Result<bool> { return false; }), false);
  const auto failed = open_privacy_settings(
      "camera", [](PrivacySettingsPage) -> Result<bool> { return fail("Access is denied. (os error 5)"); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Access is denied. (os error 5)");
}

TEST(PrivacySettings, InterpreterCommandLineCarriesOnlyTheFixedAddress) {
  const std::vector<std::string> arguments = {
      "/C", "start", "", std::string(platform::privacy_settings_address(PrivacySettingsPage::Webcam))};
  EXPECT_EQ(platform::windows_command_line("C:\\Windows\\system32\\cmd.exe", arguments),
            "\"C:\\Windows\\system32\\cmd.exe\" /C start \"\" ms-settings:privacy-webcam");
}

class PrivacyCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::AppBuilder builder;
    app_ = std::move(*builder.build(std::make_unique<platform::headless::HeadlessBackend>(),
                                    {"奎洛", "1.4.3", "com.vellik.quillo.desktop"}, {}));
  }
  Result<json> run(Result<nlohmann::ordered_json> (*body)(platform::App&, const platform::InvokeRequest&),
                   const char* cmd, json args) {
    auto answer = body(*app_, {"main", "app://localhost", cmd, std::move(args)});
    if (!answer) return fail(answer.error());
    return json(*answer);
  }
  std::unique_ptr<platform::App> app_;
};

TEST_F(PrivacyCommands, StatusOnASystemWithoutConsentStore) {
  constexpr const char* cmd = "get_windows_privacy_permission_status";
  EXPECT_EQ(run(get_windows_privacy_permission_status, cmd, {{"kind", "camera"}}), json("not_determined"));
  EXPECT_EQ(run(get_windows_privacy_permission_status, cmd, {{"kind", " camera "}}), json("not_determined"));
  EXPECT_EQ(run(get_windows_privacy_permission_status, cmd, {{"kind", "microphone"}, {"extra", 1}}),
            json("not_determined"));
  EXPECT_EQ(run(get_windows_privacy_permission_status, cmd, {{"kind", "Camera"}}), json("unsupported"));

  const auto missing = run(get_windows_privacy_permission_status, cmd, json::object());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "invalid args `kind` for command `get_windows_privacy_permission_status`: command "
            "get_windows_privacy_permission_status missing required key kind");
  const auto null_kind = run(get_windows_privacy_permission_status, cmd, {{"kind", nullptr}});
  ASSERT_FALSE(null_kind);
  EXPECT_TRUE(
      null_kind.error().starts_with("invalid args `kind` for command `get_windows_privacy_permission_status`: "));
}

TEST_F(PrivacyCommands, SettingsPageOnASystemWithoutOne) {
  constexpr const char* cmd = "open_windows_privacy_settings";
  EXPECT_EQ(run(open_windows_privacy_settings, cmd, {{"kind", "camera"}}), json(false));
  EXPECT_EQ(run(open_windows_privacy_settings, cmd, {{"kind", " microphone "}}), json(false));
  EXPECT_EQ(run(open_windows_privacy_settings, cmd, {{"kind", "Camera"}}), json(false));
  const auto wrong_type = run(open_windows_privacy_settings, cmd, {{"kind", 3}});
  ASSERT_FALSE(wrong_type);
  EXPECT_EQ(wrong_type.error(),
            "invalid args `kind` for command `open_windows_privacy_settings`: invalid type: integer `3`, expected a "
            "string");
}

}  // namespace
}  // namespace quillo::shell
