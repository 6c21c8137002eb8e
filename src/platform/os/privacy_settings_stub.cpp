// Not Windows: there is no settings page to open.
#include "platform/os/privacy_settings.h"

namespace quillo::platform {

Result<bool> open_privacy_settings_page(PrivacySettingsPage) { return false; }

}  // namespace quillo::platform
