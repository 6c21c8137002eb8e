#pragma once
// The installer launch of an install: which Windows installer the verified
// package is, where it is written, and the start that ends this process.
#include <optional>
#include <string_view>

#include "common/result.h"
#include "desktop_updater/checker.h"
#include "desktop_updater/updater.h"

namespace quillo::desktop_updater {

enum class PackageFormat { Zip, Nsis, Msi };

// From the first bytes: a ZIP archive, a Windows executable (NSIS) or a Windows
// Installer database (MSI); nothing for anything else.
std::optional<PackageFormat> package_format(std::string_view package);

// Writes `package` (exactly these bytes, the ones whose signature was checked)
// into a new private folder "{app}-{version}-updater-XXXXXX" of the user's
// temporary folder, as "{app}-{version}-installer.exe"/".msi" (or extracts a ZIP
// holding one), and starts it in the configured install mode. Returns only when
// the installer did not start; the folder is then removed.
Status install_update(const UpdaterComponent& component, const UpdaterConfig& config, const AvailableUpdate& update,
                      std::string_view package);

}  // namespace quillo::desktop_updater
