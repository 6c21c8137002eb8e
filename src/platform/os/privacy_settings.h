#pragma once
// The system settings app's privacy pages for the camera and the microphone.
#include <string_view>

#include "common/result.h"

namespace quillo::platform {

enum class PrivacySettingsPage { Microphone, Webcam };

// Each page has one fixed address: nothing a page sends reaches a command line.
constexpr std::string_view privacy_settings_address(PrivacySettingsPage page) {
  return page == PrivacySettingsPage::Microphone ? "ms-settings:privacy-microphone" : "ms-settings:privacy-webcam";
}

// Starts the settings page through the command interpreter ("cmd /C start") and
// waits for the interpreter to end: true when it ended with exit code 0. Fails
// with the system's error text when the interpreter cannot be started. Systems
// without these pages answer false.
Result<bool> open_privacy_settings_page(PrivacySettingsPage page);

}  // namespace quillo::platform
